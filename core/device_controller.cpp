// Power on and off, the frame step, and the power-on and power-off records.
#include <cmath>
#include <string>
#include <utility>

#include "ads/ad_service.h"
#include "core/itc_mod.h"
#include "platform/runtime/scene.h"
#include "platform/services/log.h"

namespace keldrim {

void ITCmod::OnSceneStart() {
  if (showAds) {
    if (AdService* ads = Ads()) ads->RequestInterstitial();
    if (AdService* ads = Ads()) ads->ShowInterstitialAd();
  }
  Svc().shell->KeepScreenOn();
  NewSession();
  LoadSession();
}

// A press while on only sets flags and starts the TurnOff sequence; Tick then sees turningOff and
// does the shutdown itself, ending in CompletePowerOff.
void ITCmod::ClickedStart() {
  if (isStarted) {
    Log::Info("Turning Off...");
    _as4->Play();
    isStarted = false;
    getITC = false;
    turningOff = true;
    StartSequence("TurnOff", TurnOff());
  } else {
    _as3->Play();
    StartSequence(TurningOn());
  }
}

Sequence ITCmod::TurningOn() {
  if (showAds) {
    if (AdService* ads = Ads()) ads->RequestInterstitial();
    if (AdService* ads = Ads()) ads->RequestBanner();
    if (AdService* ads = Ads()) ads->ShowBannerAd();
  }
  Log::Info("Turning on");
  sessionBtns->Hide();
  sessionTextscreen->SetText("");
  versionText->Hide();
  onText->Show();
  startBtn->Hide();
  turningBtn->Show();
  turningLight->Show();
  offLight->Hide();
  if (justStarted) {
    justStarted = false;
    Iplate->SetTrigger("Open");
    Hplate->SetTrigger("Open");
    Splate->SetTrigger("Open");
    _as2->Play();
  }
  yellowL->Show();
  blackL->Hide();
  co_await WaitSeconds(3);

  yellowL->Hide();
  blackL->Show();
  turningBtn->Hide();
  onText->Hide();
  turningLight->Hide();
  onLight->Show();
  offBtn->Show();
  Log::Info("ON");
  JournalRecord powerOn;
  powerOn.kind = RecordKind::PowerOn;
  powerOn.session = sessionName;
  powerOn.location = locationText->Text();
  powerOn.targets = targetWords;
  // Date and time are two separate clock reads.
  powerOn.date = DateNow();
  powerOn.time = TimeNow();
  // ParseRecord recognises a power-on record by the leading "Session: " and the closing mark, and
  // cuts the fields at these exact labels, so both places must change together.
  powerOn.text = "Session: " + powerOn.session + "\nLocation: " + powerOn.location +
                 "\nDate: " + powerOn.date + "\nTime: " + powerOn.time + "\n***SYSTEM ON***";
  Note(std::move(powerOn));
  AddText();
  // Set only after the three-second warm-up and the power-on record, so a quit during the warm-up
  // finds nothing to complete and OnQuit files no power-off.
  isStarted = true;
  // The name is what lets Tick and OnQuit stop the word cycle through StopSequence.
  StartSequence("GetWords", GetWords());
}

// Handles the lamps and buttons only; the record and the save are left to CompletePowerOff, which
// can run before this wait ends if no word set holds it back.
Sequence ITCmod::TurnOff() {
  Scanning->Play("ScanningDown");
  yellowL->Show();
  blackL->Hide();
  co_await WaitSeconds(3);

  sessionBtns->Show();
  blackL->Show();
  yellowL->Hide();
  // Releases the completion when the press stopped a word cycle half-way.
  setIsRunning = false;
  Log::Info("OFF");
  if (showAds) {
    if (AdService* ads = Ads()) ads->ShowInterstitialAd();
  }
}

void ITCmod::Tick() {
  // Knobs, every frame and without change detection.
  sensitivity = sensitivityFill->Fill() * 100.0f;
  // Halves go to the even neighbour: a fill of 0.125 gives 12.5 and a delayMax of 12.
  delayMax = static_cast<int>(RoundHalfToEven(sensitivity));
  _as->SetVolume(volumeFill->Fill());
  _am->SetFloat("WetMix", echoFill->Fill());

  // CompletePowerOff clears timeStarted, so time spent waiting for the word cycle during a
  // power-off is counted too.
  if (timeStarted) timer += DeltaTime();
  // A timer of 125.5 gives 2 minutes and 5.5 seconds; the power-off record rounds the latter to 6.
  minutes = std::floor(timer / 60.0f);
  seconds = std::fmod(timer, 60.0f);

  if (isScan && newScan) {
    // Cleared before the start so that one request starts one scan, although isScan stays set over
    // later frames.
    newScan = false;
    StartSequence(BeginScan());
  }

  if (isStarted) {
    if (getITC) {
      Log::Info("Lets Get Words...");
      for (int n = 1; n <= 4; ++n) SetPair(n, false);
      blackL->Show();
      yellowL->Hide();
      blueL->Hide();
      greenL->Hide();
      redL->Hide();
      StartSequence("GetWords", GetWords());
      timeStarted = true;
      // Must follow the hiding of the lamps above, or the blue lamp announcing a word would go
      // dark in the same frame.
      if (gotWord) {
        gotWord = false;
        blueL->Show();
        yellowL->Hide();
      }
    }
    return;
  }

  if (!turningOff) return;

  // Turning off: repeated every frame until the word cycle has let go.
  StopSequence("GetWords");
  // The scan check above also runs while turning off, so a request left set would start BeginScan
  // in the next frame.
  isScan = false;
  newScan = false;
  scanningText->SetText("");
  ITC1->SetText("");
  ITC2->SetText("");
  ITC3->SetText("");
  turningOffText->Show();
  for (int n = 1; n <= 4; ++n) SetPair(n, false);
  onLight->Hide();
  turningLight->Show();
  offBtn->Hide();
  turningBtn->Show();
  redL->Show();

  // With no word set running the power-off completes in this same frame; otherwise it waits, and
  // TurnOff clears the flag after its three seconds.
  if (setIsRunning) return;
  CompletePowerOff();
}

// Completes the power-off at once instead of waiting for setIsRunning. CompletePowerOff leaves
// both flags false, so a second call returns early.
void ITCmod::OnQuit() {
  if (!isStarted && !turningOff) return;
  // Otherwise the records of this on-period would never reach the store.
  Log::Info("Quitting while on: completing the power-off");
  isStarted = false;
  getITC = false;
  turningOff = true;
  StopSequence("GetWords");
  isScan = false;
  newScan = false;
  CompletePowerOff();
}

void ITCmod::CompletePowerOff() {
  turningOffText->Hide();
  JournalRecord offRecord;
  offRecord.kind = RecordKind::PowerOff;
  offRecord.session = sessionName;
  offRecord.location = locationText->Text();
  // Built before the timer fields are reset below, since the text is the on-period's length.
  offRecord.text = FloatText(minutes, Svc().culture) + " Minutes " +
                   std::to_string(static_cast<long long>(RoundHalfToEven(seconds))) +
                   " Seconds\n***SYSTEM OFF***";
  Note(std::move(offRecord));
  AddText();
  SaveSession();
  timer = 0;
  minutes = 0;
  seconds = 0;
  timeStarted = false;
  turningLight->Hide();
  // Ends Tick's shutdown branch; left set, every later frame would file another power-off record
  // and save again.
  turningOff = false;
  turningBtn->Hide();
  startBtn->Show();
  offLight->Show();
  redL->Hide();
  blackL->Show();
  sessionTextscreen->SetText("KELDRIM\nITC");
  versionText->Show();
  // The plates cover the screens again as at the first idle screen; the next power-on
  // opens them.
  for (AnimationPlayer* plate : {Iplate, Hplate, Splate}) plate->SetTrigger("Close");
  justStarted = true;
}

}  // namespace keldrim
