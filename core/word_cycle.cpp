// The word cycle: scan delay, outcome and candidates drawn, the scan, the outcome shown.
#include <string>
#include <utility>

#include "core/itc_mod.h"
#include "platform/runtime/scene.h"
#include "platform/services/log.h"

namespace keldrim {

namespace {
// Bound for the draw of i1. SetWords() shows w1 to w5 for 1 to 5 and no word for any other value,
// so this sets how often a cycle ends without one.
constexpr int kOutcomes = 10;
}  // namespace

// setIsRunning stays true across the waits and is cleared either by the turningOff exit or at the
// end of SetWords(), which finishes a cycle that is not turned off.
Sequence ITCmod::GetWords() {
  Log::Info("...");
  setIsRunning = true;
  scrollBar->SetValue(0);
  getITC = false;
  co_await WaitSeconds(1);

  Log::Info("Getting Words");
  blackL->Hide();
  redL->Show();
  SetPair(1, true);
  // The order of the draws is part of the cycle's behaviour.
  RandomSource& random = *Svc().random;
  ITCdelay = static_cast<float>(random.Range(0, delayMax));
  i1 = random.Range(0, kOutcomes);
  w1 = WordAt(random.Range(0, kWordDrawRange));
  w2 = WordAt(random.Range(0, kWordDrawRange));
  w3 = WordAt(random.Range(0, kWordDrawRange));
  w4 = WordAt(random.Range(0, kWordDrawRange));
  w5 = WordAt(random.Range(0, kWordDrawRange));

  // Tested after the draws, so a cycle that stops here has still used up seven random values: the
  // delay, i1 and five words.
  if (turningOff) {
    Log::Info("was True off");
    co_await WaitSeconds(1);
    setIsRunning = false;
    co_return;
  }
  if (isStarted) {
    Log::Info("Started True");
    scanningText->SetText("SCANNING...");
    Scanning->Play("ScanningUp");
    isScan = true;
    newScan = true;
    co_await WaitSeconds(ITCdelay);

    isScan = false;
    newScan = false;
    scanningText->SetText("");
    Scanning->Play("ScanningDown");
  }
  // isStarted is read again because it may have changed during the wait for ITCdelay.
  if (isStarted) {
    yellowL->Show();
    redL->Hide();
    SetPair(2, true);
    co_await WaitSeconds(1);
  } else {
    Log::Info("Started OFF");
    co_await WaitSeconds(0);
    yellowL->Show();
    redL->Hide();
    SetPair(2, true);
    co_await WaitSeconds(1);
  }

  getITC = true;
  yellowL->Hide();
  greenL->Show();
  SetPair(3, true);
  SetWords();
}

void ITCmod::SetWords() {
  setIsRunning = true;
  const std::string* word = nullptr;
  switch (i1) {
    case 1:
      word = &w1;
      break;
    case 2:
      word = &w2;
      break;
    case 3:
      word = &w3;
      break;
    case 4:
      word = &w4;
      break;
    case 5:
      word = &w5;
      break;
    default:
      break;
  }
  if (!word) {
    greenL->Hide();
    yellowL->Show();
    SetPair(2, false);
  } else {
    SetPair(4, true);
    blueL->Show();
    greenL->Hide();
    // The shown words move down one place, oldest first: filling ITC2 before ITC3 would lose
    // ITC2's old text.
    ITC3->SetText(ITC2->Text());
    ITC2->SetText(ITC1->Text());
    ITC1->SetText(*word);
    currentWord = *word;
    gotWord = true;
    JournalRecord shown;
    shown.kind = RecordKind::Word;
    shown.word = *word;
    shown.session = sessionName;
    shown.location = locationText->Text();
    shown.date = DateNow();
    shown.time = TimeNow();
    shown.text = shown.date + " " + shown.time + ": " + shown.word;
    Note(std::move(shown));
    AddText();
    StartSequence(GetTTS());
  }
  setIsRunning = false;
}

}  // namespace keldrim
