/*
 * Builds one review panel per device on first use and connects its controls to the RecordingViewer
 * component on it; later calls find the same panel by name. View() makes the widgets, hands the
 * viewer raw pointers to them, and gives the controls handlers that call back into the viewer.
 * ShowRecording and ShowLastRecording go through View() and either open a recording or show why
 * there is none. PlayRecordingFrom and WaitForRecordingWave merely look the panel up, so they do
 * nothing before it has been built.
 */
#include "app/recording_view.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "app/skin.h"
#include "platform/elements/audio_source.h"
#include "platform/elements/button.h"
#include "platform/elements/label.h"
#include "platform/elements/spectrogram.h"
#include "platform/elements/text_input.h"
#include "platform/elements/waveform.h"
#ifdef KELDRIM_HAVE_FFTW
#include "platform/fftw/fftw_spectrum.h"
#endif
#include "platform/local/recording_stream.h"
#ifdef KELDRIM_HAVE_RUBBERBAND
#include "platform/rubberband/rubberband_stretch.h"
#endif
#include "platform/runtime/scene.h"
#include "platform/services/review_marks.h"
#include "platform/services/review_tools.h"
#include "platform/services/services.h"

namespace keldrim {
namespace {

using namespace skin;

constexpr Box kView{40, 300, 1000, 1400};
constexpr char kViewName[] = "recordingView";
constexpr int kListRows = RecordingViewer::kListRows;

// The review's backends in this build: the file streamed from a thread of its own, and FFTW's
// transform and Rubber Band's stretcher where their libraries are built (not in the browser).
class BuiltReviewTools final : public ReviewTools {
 public:
  std::shared_ptr<PlayedStream> Stream(std::shared_ptr<RecordingSound> sound,
                                       std::uint64_t from) override {
    return std::make_shared<RecordingStream>(std::move(sound), from);
  }
  // Gives null in a build without FFTW; View() hides the spectrogram under the same condition, so
  // the two must change together.
  std::unique_ptr<Spectrum> NewSpectrum([[maybe_unused]] std::size_t frames) override {
#ifdef KELDRIM_HAVE_FFTW
    return std::make_unique<FftwSpectrum>(frames);
#else
    return nullptr;
#endif
  }
  // Gives null in a build without Rubber Band, where View() hides the speed key to match.
  std::unique_ptr<TimeStretch> NewStretch([[maybe_unused]] int rate) override {
#ifdef KELDRIM_HAVE_RUBBERBAND
    return std::make_unique<RubberBandStretch>(rate);
#else
    return nullptr;
#endif
  }
};

// Returns the device's viewer, building the panel if it is not there yet. Reusing it matters
// beyond cost: each build wraps the scene's key handler once more. The handlers hold plain
// pointers to the viewer and its widgets, so the panel has to stay in place as long as they can be
// called.
RecordingViewer& View(Element& device) {
  if (Element* panel = device.FindChild(kViewName)) {
    if (auto* viewer = panel->GetComponent<RecordingViewer>()) return *viewer;
  }
  const float w = kView.w, h = kView.h;
  Element& panel = AddPanel(device, kViewName, kView, "RECORDING");
  RecordingViewer& v = panel.AddComponent<RecordingViewer>();
  RecordingViewer* viewer = &v;
  static BuiltReviewTools tools;  // no state: one for every view
  v.tools = &tools;
  v.look = {kKeyText, kAccent, kKeyEdge, kKeyLitEdge, kKeyText, kKeyLitText};
  v.player = &panel.AddChild<AudioSource>("recordingPlayer");
  AddCloseKey(panel, "recordingClose", w, h).onClick = [viewer, p = &panel] {
    viewer->Close();
    p->Hide();
  };
  // Positions are in the panel's own space with y growing upwards: the title at h - 150 = 1250
  // sits near the top, the info line at 24 near the bottom.
  v.title =
      &AddText(panel, "recordingTitle", "", {36, h - 150, w - 72, 40}, PanelText(26, kLegend));
  v.info = &AddText(panel, "recordingInfo", "", {36, 24, w - 72, 36}, PanelText(24, kAccent));
  v.wave = &panel.AddChild<Waveform>("recordingWave");
  v.wave->SetRect(36, 1010, w - 72, 210);
  v.spectrum = &panel.AddChild<Spectrogram>("recordingSpectrum");
  v.spectrum->SetRect(36, 840, w - 72, 164);
  v.spectrum->raycastTarget = true;
#ifndef KELDRIM_HAVE_FFTW
  v.spectrum->Hide();  // no transform in this build
#endif
  // The wave reports a position among the markers it shows, which is translated here to the
  // recording's own marker number. An index outside the current list is ignored.
  v.wave->onMarker = [viewer](int i) {
    const auto& shown = viewer->ShownMarkers();
    if (i >= 0 && static_cast<std::size_t>(i) < shown.size())
      viewer->Select(shown[static_cast<std::size_t>(i)], true);
  };
  // Turns the drag into a fraction of the visible width, negated so that the sound follows the
  // pointer: dragging 464 to the right on the 928 wide wave gives Scroll(-0.5), the same as the
  // "<" key. The lower bound of 1 avoids dividing by zero.
  v.wave->onDrag = [viewer, wave = v.wave](const PointerEvent& e) {
    viewer->Scroll(-e.delta.x / std::max(wave->Rect().w, 1.0f));
  };
  // Powers make opposite notches cancel: one notch up gives a factor of 0.8, two give 0.64, one
  // down gives 1.25. A factor below 1 zooms in, as the "+" key's 0.5 does.
  v.wave->onWheel = [viewer](float notches) {
    viewer->Zoom(std::pow(0.8, static_cast<double>(notches)));
    return true;
  };
  // These copy the wave's handlers, so they must follow their assignment above. The copied drag
  // still measures by the wave's width, which is also the spectrogram's.
  v.spectrum->onDrag = v.wave->onDrag;
  v.spectrum->onWheel = v.wave->onWheel;
  TextStyle axis = PanelText(22, kLegend);
  axis.h = HAlign::Left;
  v.axisFrom = &AddText(panel, "recordingFrom", "", {36, 800, 170, 34}, axis);
  axis.h = HAlign::Right;
  v.axisTo = &AddText(panel, "recordingTo", "", {w - 206, 800, 170, 34}, axis);
  TextStyle clock = PanelText(28, kPanelText);
  v.elapsed = &AddText(panel, "recordingElapsed", "", {210, 796, w - 420, 40}, clock);

  // Transport and zoom.
  const float keyW = 140, gap = 12;
  // The next key's left edge, advanced by `key` with each call. Six keys at a step of 152 start at
  // 36 and end at 936, within the panel's 1000.
  float x = 36;
  auto key = [&](const char* name, const char* legend, float y, std::function<void()> click) {
    Button& k = AddKey(panel, name, legend, {x, y, keyW, 76}, DialogKey());
    k.onClick = std::move(click);
    x += keyW + gap;
    return &k;
  };
  v.playKey = key("recordingPlay", "PLAY", 700, [viewer] { viewer->PlayPause(); });
  v.stopKey = key("recordingStop", "STOP", 700, [viewer] { viewer->Stop(); });
  v.loopKey = key("recordingLoop", "LOOP", 700, [viewer] { viewer->ToggleLoop(); });
  key("recordingZoomOut", "-", 700, [viewer] { viewer->Zoom(2); });
  key("recordingZoomIn", "+", 700, [viewer] { viewer->Zoom(0.5); });
  key("recordingEarlier", "<", 700, [viewer] { viewer->Scroll(-0.5); });
  // Starts the second row. The speed key uses up its place even where it is hidden, so ">" lands
  // right under "<" in every build.
  x = 36;
  v.reverseKey = key("recordingReverse", "REV", 610, [viewer] { viewer->ToggleReverse(); });
  v.voiceKey = key("recordingVoice", "BAND", 610, [viewer] { viewer->ToggleVoice(); });
  v.humKey = key("recordingHum", "HUM", 610, [viewer] { viewer->CycleHum(); });
  v.blindKey = key("recordingBlind", "BLIND", 610, [viewer] { viewer->ToggleBlind(); });
  v.speedKey = key("recordingSpeed", "1X", 610, [viewer] { viewer->CycleSpeed(); });
#ifndef KELDRIM_HAVE_RUBBERBAND
  v.speedKey->Hide();  // no stretcher in this build
#endif
  key("recordingLater", ">", 700 - 90, [viewer] { viewer->Scroll(0.5); });

  // The words, a page at a time.
  v.list = &panel.AddChild<Element>("recordingList");
  v.list->SetRect(0, 0, w, h);
  TextStyle rowText = PanelText(28, kKeyText);
  rowText.h = HAlign::Left;
  // Row r starts at 520 - 68r, so row 0 is at 520 and row 1 at 452, with a gap of 6 between keys
  // 62 high. A row hands the viewer its place on the page, not a word's number, since the same
  // keys serve every page.
  for (int r = 0; r < kListRows; ++r) {
    const std::string name = "recordingRow" + std::to_string(r);
    Button& row = AddKey(*v.list, name, "", {36, 520 - r * 68.f, w - 72, 62}, DialogKey());
    row.onClick = [viewer, r] { viewer->SelectRow(r); };
    // Scrolls one step per wheel event, whatever its size; only the direction counts.
    row.onWheel = [viewer](float notches) {
      viewer->ScrollList(notches > 0 ? -1 : 1);
      return true;
    };
    row.Hide();
    v.rows.push_back(&row);
    v.rowTexts.push_back(&AddText(row, name + "Text", "", {20, 0, w - 112, 62}, rowText));
  }

  // The blind review, in the list's place.
  v.blindBox = &panel.AddChild<Element>("recordingBlindBox");
  v.blindBox->SetRect(0, 0, w, h);
  v.blindBox->Hide();
  auto& input = v.blindBox->AddChild<TextInput>("recordingReviewer");
  input.SetRect(36, 480, w - 72, 90);
  input.SetColor(kField);
  input.SetShape(Shape::RoundedRect, 14);
  input.SetOutline(kAccent, 3);
  input.raycastTarget = true;
  input.SetPlaceholder("Reviewer's name", kFieldPlaceholder);
  input.SetTextColor(kFieldText);
  input.SetFontSize(38);
  input.maxBytes = 200;
  v.reviewer = &input;
  TextStyle note = PanelText(28, kPanelText);
  note.h = HAlign::Left;
  v.blindInfo = &AddText(*v.blindBox, "recordingBlindInfo", "", {36, 400, w - 72, 60}, note);
  // Four keys and three gaps fill the width between the margins: (1000 - 72 - 36) / 4 = 223, so
  // the last key ends at 964.
  const float markW = (w - 72 - 3 * gap) / 4;
  struct Mark {
    const char* name;
    const char* legend;
    // Empty for the key that replays the moment instead of marking it.
    std::optional<ReviewMark> mark;
  };
  int n = 0;
  for (Mark m : {Mark{"recordingHeard", "A VOICE", ReviewMark::HeardVoice},
                 Mark{"recordingUnclear", "UNCLEAR", ReviewMark::Unclear},
                 Mark{"recordingNothing", "NOTHING", ReviewMark::Nothing},
                 Mark{"recordingAgain", "AGAIN", std::nullopt}}) {
    Button& k = AddKey(*v.blindBox, m.name, m.legend, {36 + n++ * (markW + gap), 300, markW, 80},
                       DialogKey());
    k.onClick = [viewer, mark = m.mark] {
      if (mark)
        viewer->MarkBlind(*mark);
      else
        viewer->ReplayBlind();
    };
  }

  // Keys while the view is open; the scene's own handler gets the rest.
  Scene& scene = device.GetScene();
  // The capture copies the scene's previous handler before the assignment replaces it, so keys the
  // viewer declines still reach it.
  scene.onKey = [viewer, before = scene.onKey](Element::Key k) {
    if (viewer->Key(k)) return true;
    return before ? before(k) : false;
  };
  return v;
}

}  // namespace

// Closes whatever was open before touching the new recording, and shows the panel before reading,
// so that a failure has somewhere to appear. The preset reason stands when the scene has no
// recordings service.
bool ShowRecording(Element& device, const std::string& name, const ReviewedPeriod* period) {
  RecordingViewer& v = View(device);
  v.Close();
  v.GetElement().Show();
  v.title->SetText(name);
  RecordingFiles* files = device.GetScene().Svc().recordings;
  std::string why = "no recordings here";
  std::optional<Recording> read = files ? files->Read(name, &why) : std::nullopt;
  // Cuts the reason at its first " (": "no such file (code 2)" would show as "no such file".
  // Without one, find gives npos and the whole reason stays.
  if (!read) {
    // The reason's details, if any, are in the log.
    v.Clear("This recording cannot be read: " + why.substr(0, why.find(" (")));
    return false;
  }
  v.Open(std::move(*read), period);
  return true;
}

// Takes the first name listed as the newest, so it depends on the order in which List() returns
// them.
bool ShowLastRecording(Element& device) {
  RecordingFiles* files = device.GetScene().Svc().recordings;
  std::vector<std::string> names = files ? files->List() : std::vector<std::string>{};
  if (!names.empty()) return ShowRecording(device, names.front());
  RecordingViewer& v = View(device);
  v.GetElement().Show();
  v.title->SetText("");
  v.Clear("No recordings yet: arm REC, then turn the receiver on");
  return false;
}

void PlayRecordingFrom(Element& device, std::size_t marker) {
  if (Element* panel = device.FindChild(kViewName))
    if (auto* viewer = panel->GetComponent<RecordingViewer>()) viewer->Select(marker, true);
}

void WaitForRecordingWave(Element& device) {
  if (Element* panel = device.FindChild(kViewName))
    if (auto* viewer = panel->GetComponent<RecordingViewer>()) viewer->WaitForWave();
}

}  // namespace keldrim
