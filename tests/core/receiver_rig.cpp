/*
 * Builds a receiver scene by hand and drives it frame by frame, with scripted services around it.
 * The constructor hands pointers to those services to the runtime, registers BuildScene under
 * "Main" and steps once, which creates the elements, wires them into ITCmod and fills the rig's
 * itc pointer. From then on a test queues draws or web results, presses the scene's own power
 * button and steps; lamp states come back as text through Lamps, Pairs and Trace. Draws must be
 * queued before the cycle that uses them, since an empty queue answers with the low bound.
 */
#include "tests/core/receiver_rig.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/elements/animation_player.h"
#include "platform/elements/audio_mixer.h"
#include "platform/elements/audio_source.h"
#include "platform/elements/button.h"
#include "platform/elements/dropdown.h"
#include "platform/elements/echo_filter.h"
#include "platform/elements/fill_image.h"
#include "platform/elements/label.h"
#include "platform/elements/scroll_bar.h"
#include "platform/elements/text_input.h"
#include "platform/runtime/scene.h"
#include "platform/sqlite/sqlite_store.h"

namespace keldrim::test {

// The bounds are recorded before anything else, so calls also lists draws answered by the
// fallback. A queued value is used up even when the range is empty or the value does not fit,
// which keeps later values in step with their draws. With bounds (0, 5) a queued 5 fails the test
// and yields 0, because high is exclusive.
int ScriptedRandom::Range(int low, int high) {
  calls.emplace_back(low, high);
  if (values_.empty()) return low;
  int v = values_.front();
  values_.pop_front();
  if (high <= low) return low;
  if (v < low || v >= high) {
    ADD_FAILURE() << "scripted value " << v << " outside [" << low << ", " << high << ")";
    return low;
  }
  return v;
}

// The queue is flat: QueueCycle(0, 1, {20, 0, 0, 0, 0}) adds 0, 1, 20, 0, 0, 0, 0. A list of other
// than five words would therefore shift the values of the cycles queued after it.
void ScriptedRandom::QueueCycle(int delay, int outcome, std::vector<int> words) {
  values_.push_back(delay);
  values_.push_back(outcome);
  for (int w : words) values_.push_back(w);
}

// The caller and requests share one object, so a later Complete reaches the request the caller
// holds. Its position in requests is the index Complete expects.
std::shared_ptr<WebRequest> ScriptedWebClient::Get(const std::string& url) {
  urls.push_back(url);
  requests.push_back(std::make_shared<WebRequest>(url));
  return requests.back();
}

// An index without a request throws from at() here, not in Complete. Clearing the queue afterwards
// keeps a result from being applied twice.
void ScriptedWebClient::Pump(std::uint64_t frame) {
  for (Completion& c : queued_) requests.at(c.index)->Complete(std::move(c.result), frame);
  queued_.clear();
}

// A failure carries status 0 and an error text; the body is passed on in both cases.
void ScriptedWebClient::Complete(std::size_t index, bool ok, std::string body) {
  WebResult result;
  result.ok = ok;
  result.status = ok ? 200 : 0;
  result.body = std::move(body);
  if (!ok) result.error = "refused";
  queued_.push_back({index, std::move(result)});
}

// The body is noted before the check, so decoded also lists rejected ones. The prefix counts
// towards the length: "MP3:ab" has 6 bytes and gives 441 * 6 = 2646 frames of a constant 0.25 on
// each channel.
ClipPtr ScriptedDecoder::DecodeMpeg(std::span<const std::uint8_t> bytes) {
  std::string body(bytes.begin(), bytes.end());
  decoded.push_back(body);
  if (body.rfind("MP3:", 0) != 0) return nullptr;
  auto clip = std::make_shared<AudioClip>();
  clip->samples.assign(441 * body.size() * AudioClip::kChannels, 0.25f);
  return clip;
}

// Set by hand, so the dates and times in the records don't depend on the locale of the machine
// running the tests.
Culture UsCulture() {
  Culture c;
  c.name = "en_US";
  c.dateSeparator = "/";
  c.amDesignator = "AM";
  c.pmDesignator = "PM";
  c.decimalSeparator = ".";
  return c;
}

namespace {

// Returns a plain pointer for wiring into ITCmod's fields; the element itself is created as a
// child of parent.
template <class T = Element>
T* Add(Element& parent, const std::string& name, bool shown = true) {
  T& e = parent.AddChild<T>(name);
  e.SetShown(shown);
  return &e;
}

// The clips are empty, because the tests look at which states were played, not at motion. Only
// Open and Close can be reached by trigger.
AnimationPlayer* AddPlayer(Element& parent, const std::string& name) {
  auto* p = Add<AnimationPlayer>(parent, name);
  for (const char* state : {"Open", "Close", "ScanningUp", "ScanningDown"})
    p->AddState(state, AnimClip{});
  p->MapTrigger("Open", "Open");
  p->MapTrigger("Close", "Close");
  return p;
}

// Writes *out on each build, so after a scene reload the rig points at the new ITCmod. *adOut is
// written only when the service is added and otherwise keeps its earlier value.
std::unique_ptr<Scene> BuildScene(Runtime& runtime, const RigOptions& o, ITCmod** out,
                                  AdService** adOut) {
  auto scene = std::make_unique<Scene>(runtime, "Main");
  Element& root = scene->Root();

  // Added before the receiver so that the ad service's start runs first. The element exists even
  // without the service, which lets a test wire an adObj that lacks one.
  Element* ads = Add(root, "AdObject");
  if (o.withAdService)
    *adOut = &ads->AddComponent<AdService>(AdIds{"rig-app", "rig-int", "rig-banner"});

  Element& host = *Add(root, "Receiver");
  ITCmod& m = host.AddComponent<ITCmod>();
  *out = &m;

  m.showAds = o.showAds;
  m.adObj = o.wireAdObj ? ads : nullptr;
  m.ttsHost = "127.0.0.1:8443";

  Element& panel = *Add(root, "Panel");
  m.onText = Add(panel, "onText", false);
  m.sessionTextscreen = Add<Label>(panel, "sessionTextscreen");
  m.sessionTextscreen->SetRichText(true);
  m.sText = Add<Label>(panel, "sText");
  m.sessionText = Add<TextInput>(panel, "sessionText");
  m.sessionMenu = Add(panel, "sessionMenu", false);
  m.startBtn = Add(panel, "startBtn");
  m.offBtn = Add(panel, "offBtn", false);
  m.onLight = Add(panel, "onLight", false);
  m.offLight = Add(panel, "offLight");
  m.start = Add<Button>(panel, "start");
  ITCmod* itc = &m;
  // This is the path PressPower takes: the click reaches ClickedStart, for power-on and power-off
  // alike. The captured pointer belongs to the same scene as the button.
  m.start->onClick = [itc] { itc->ClickedStart(); };
  m.stop = Add<Button>(panel, "stop");
  m.ITC1 = Add<Label>(panel, "ITC1");
  m.ITC2 = Add<Label>(panel, "ITC2");
  m.ITC3 = Add<Label>(panel, "ITC3");
  m.turningOffText = Add(panel, "turningOffText", false);
  // In the four pairs the dark half is shown and the lit half hidden, so a new scene reads "DDDD"
  // in Pairs.
  m.off = Add(panel, "off");
  m.on = Add(panel, "on", false);
  m.off2 = Add(panel, "off2");
  m.on2 = Add(panel, "on2", false);
  m.off3 = Add(panel, "off3");
  m.on3 = Add(panel, "on3", false);
  m.off4 = Add(panel, "off4");
  m.on4 = Add(panel, "on4", false);
  m.historyText = Add<Label>(panel, "historyText");
  m.scrollBar = Add<ScrollBar>(panel, "scrollBar");
  m.scrollBar->SetValue(1);
  m.historyText->BindScrollBar(m.scrollBar);
  m.turningBtn = Add(panel, "turningBtn", false);
  m.turningLight = Add(panel, "turningLight", false);
  m.Hplate = AddPlayer(panel, "Hplate");
  m.Iplate = AddPlayer(panel, "Iplate");
  m.Splate = AddPlayer(panel, "Splate");
  m.Scanning = AddPlayer(panel, "Scanning");
  m.timerText = Add<Label>(panel, "timerText");
  m.sensitivityFill = Add<FillImage>(panel, "sensitivityFill");
  m.volumeFill = Add<FillImage>(panel, "volumeFill");
  m.echoFill = Add<FillImage>(panel, "echoFill");
  m._as = Add<AudioSource>(panel, "_as");
  m._as2 = Add<AudioSource>(panel, "_as2");
  m._as3 = Add<AudioSource>(panel, "_as3");
  m._as4 = Add<AudioSource>(panel, "_as4");
  m._am = Add<AudioMixer>(panel, "_am");
  m.scanningText = Add<Label>(panel, "scanningText");
  m.echoFilter = Add<EchoFilter>(panel, "echoFilter");
  m._sessionDrop = Add<Dropdown>(panel, "_sessionDrop");
  m.locationInput = Add<Label>(panel, "locationInput");
  m.locationText = Add<Label>(panel, "locationText");
  m.locationText->SetText(o.location);
  m.locationMenu = Add(panel, "locationMenu", false);
  m.clearMenu = Add(panel, "clearMenu", false);
  // Only the black lamp starts out shown, matching the off state: "K....".
  m.blackL = Add(panel, "blackL");
  m.blueL = Add(panel, "blueL", false);
  m.redL = Add(panel, "redL", false);
  m.greenL = Add(panel, "greenL", false);
  m.yellowL = Add(panel, "yellowL", false);
  m.versionText = Add(panel, "versionText");
  m.ttsBtn = Add(panel, "ttsBtn");
  m.ttsBtnOff = Add(panel, "ttsBtnOff", false);
  m.ttsText = Add<Label>(panel, "ttsText");
  // Both session buttons sit under this element, so the group can be switched through it.
  m.sessionBtns = Add(panel, "sessionBtns");
  m.sessionBtn = Add(*m.sessionBtns, "sessionBtn");
  m.sessionBtnOff = Add(*m.sessionBtns, "sessionBtnOff", false);
  return scene;
}

}  // namespace

// options is declared before clock, so it is already filled from o when clock reads options.now.
ReceiverRig::ReceiverRig(const std::filesystem::path& storeFile, RigOptions o)
    : options(std::move(o)), clock(options.now) {
  fileStore = OpenSqliteStore(storeFile);
  store = std::make_unique<CountingStore>(*fileStore);
  Services services;
  // The services are passed as raw pointers into the rig, so they must live as long as the
  // runtime. They are declared before it and thus destroyed after it.
  services.clock = &clock;
  services.culture = UsCulture();
  services.random = &random;
  services.store = store.get();
  services.web = &web;
  services.decoder = &decoder;
  services.shell = &shell;
  services.ads = &ads;
  runtime = std::make_unique<Runtime>(services);
  driver = std::make_unique<FrameDriver>(*runtime);
  // The builder keeps its own copy, so changing rig.options later does not alter a reloaded scene.
  RigOptions copy = options;
  runtime->RegisterScene(
      "Main", [this, copy](Runtime& rt) { return BuildScene(rt, copy, &itc, &adService); });
  runtime->LoadScene("Main");
  Step();  // builds the scene and runs its scene start
}

ReceiverRig::~ReceiverRig() = default;

void ReceiverRig::SetSession(const std::string& name) {
  itc->sessionText->SetText(name);
  itc->SetSession();
}

// ASSERT_TRUE leaves only this helper on failure; the calling test goes on.
void ReceiverRig::PowerOn() {
  PressPower();
  ASSERT_TRUE(RunUntil([this] { return itc->isStarted; }, 4));
}

// The first check catches a call made while the receiver is off, when the same button would start
// a power-on instead. The 10 s limit leaves ample room for the 3 s wait and the frame that
// completes it.
void ReceiverRig::PowerOffAndWait() {
  PressPower();
  ASSERT_TRUE(itc->turningOff);
  ASSERT_TRUE(RunUntil([this] { return !itc->turningOff; }, 10));
}

// The starting state is not listed, only what differs from the state before it; a change that is
// undone within one frame goes unseen.
std::vector<std::string> ReceiverRig::Trace(double seconds, double origin) {
  std::vector<std::string> out;
  std::string last = Lamps() + " " + Pairs();
  // The small margin keeps rounding in the summed frame times from adding one more step at the
  // end.
  const double end = Now() + seconds - 1e-9;
  while (Now() < end) {
    Step();
    std::string state = Lamps() + " " + Pairs();
    if (state != last) {
      char t[32];
      std::snprintf(t, sizeof t, "t=%.2f ", Now() - origin);
      out.push_back(t + state);
      last = state;
    }
  }
  return out;
}

// Each lamp has a fixed place, so several can show at once: "KB..." is black and blue.
std::string ReceiverRig::Lamps() const {
  std::string s;
  s += itc->blackL->IsShownSelf() ? 'K' : '.';
  s += itc->blueL->IsShownSelf() ? 'B' : '.';
  s += itc->redL->IsShownSelf() ? 'R' : '.';
  s += itc->greenL->IsShownSelf() ? 'G' : '.';
  s += itc->yellowL->IsShownSelf() ? 'Y' : '.';
  return s;
}

std::string ReceiverRig::Pairs() const {
  std::string s;
  const std::pair<Element*, Element*> pairs[] = {
      {itc->on, itc->off}, {itc->on2, itc->off2}, {itc->on3, itc->off3}, {itc->on4, itc->off4}};
  for (auto [onE, offE] : pairs) {
    bool lit = onE->IsShownSelf(), dark = offE->IsShownSelf();
    // '?' makes a half-switched pair visible instead of passing it off as lit or dark.
    s += lit && !dark ? 'L' : (dark && !lit ? 'D' : '?');
  }
  return s;
}

}  // namespace keldrim::test
