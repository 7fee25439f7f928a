#include "app/recording_view.h"

#include <algorithm>
#include <memory>

#include "app/skin.h"
#include "platform/elements/audio_source.h"
#include "platform/elements/label.h"
#include "platform/elements/waveform.h"
#include "platform/runtime/scene.h"
#include "platform/services/log.h"
#include "platform/services/services.h"

namespace keldrim {
namespace {

using namespace skin;

constexpr Box kView{60, 1000, 960, 560};
constexpr char kViewName[] = "recordingView";

struct ViewParts {
  Element* panel = nullptr;
  Label* title = nullptr;
  Label* info = nullptr;
  Waveform* wave = nullptr;
  AudioSource* player = nullptr;
};

// The sound from `frame` on, as the mixer plays it.
ClipPtr ClipFrom(const Recording& r, std::uint64_t frame) {
  auto clip = std::make_shared<AudioClip>();
  const std::size_t from = std::min<std::size_t>(frame, r.mono.size());
  clip->samples.resize((r.mono.size() - from) * AudioClip::kChannels);
  for (std::size_t f = from; f < r.mono.size(); ++f) {
    clip->samples[(f - from) * 2] = r.mono[f];
    clip->samples[(f - from) * 2 + 1] = r.mono[f];
  }
  return clip;
}

std::string Duration(double seconds) {
  const auto s = static_cast<long long>(seconds + 0.5);
  const std::string ss = std::to_string(s % 60);
  return std::to_string(s / 60) + ":" + (ss.size() < 2 ? "0" : "") + ss;
}

ViewParts View(Element& device) {
  ViewParts v;
  if (Element* panel = device.FindChild(kViewName)) {
    v.panel = panel;
    v.title = dynamic_cast<Label*>(panel->FindChild("recordingTitle"));
    v.info = dynamic_cast<Label*>(panel->FindChild("recordingInfo"));
    v.wave = dynamic_cast<Waveform*>(panel->FindChild("recordingWave"));
    v.player = dynamic_cast<AudioSource*>(panel->FindChild("recordingPlayer"));
    return v;
  }
  Element& panel = AddPanel(device, kViewName, kView, "RECORDING");
  v.panel = &panel;
  v.player = &panel.AddChild<AudioSource>("recordingPlayer");
  AudioSource* player = v.player;
  AddCloseKey(panel, "recordingClose", kView.w, kView.h).onClick = [player, p = &panel] {
    player->Stop();
    p->Hide();
  };
  TextStyle title = PanelText(26, kLegend);
  v.title = &AddText(panel, "recordingTitle", "", {36, kView.h - 150, kView.w - 72, 40}, title);
  v.info = &AddText(panel, "recordingInfo", "", {36, 24, kView.w - 72, 36}, PanelText(24, kAccent));
  v.wave = &panel.AddChild<Waveform>("recordingWave");
  v.wave->SetRect(36, 72, kView.w - 72, kView.h - 240);
  return v;
}

}  // namespace

bool ShowRecording(Element& device, const std::string& name) {
  ViewParts v = View(device);
  v.player->Stop();
  v.panel->Show();
  v.title->SetText(name);
  RecordingFiles* files = device.GetScene().Svc().recordings;
  std::optional<Recording> read = files ? files->Read(name) : std::nullopt;
  if (!read) {
    v.wave->SetSound({});
    v.wave->SetMarkers({});
    v.wave->onMarker = nullptr;
    v.info->SetText("This recording cannot be read");
    return false;
  }
  auto r = std::make_shared<const Recording>(std::move(*read));
  const double seconds = r->rate > 0 ? static_cast<double>(r->mono.size()) / r->rate : 0;
  std::vector<Waveform::Marker> markers;
  for (const RecordingMarker& m : r->markers) {
    const double at = r->mono.empty() ? 0 : static_cast<double>(m.frame) / r->mono.size();
    markers.push_back({std::min(at, 1.0), m.word});
  }
  v.wave->SetSound(r->mono);
  v.wave->SetMarkers(std::move(markers));
  v.info->SetText(Duration(seconds) + "   " + std::to_string(r->markers.size()) +
                  (r->markers.size() == 1 ? " word" : " words") + "   press a word to play");
  AudioSource* player = v.player;
  v.wave->onMarker = [r, player](int i) {
    const RecordingMarker& m = r->markers[static_cast<std::size_t>(i)];
    Log::Info("Playing the recording from \"" + m.word + "\"");
    player->clip = ClipFrom(*r, m.frame);
    player->Play();
  };
  return true;
}

bool ShowLastRecording(Element& device) {
  RecordingFiles* files = device.GetScene().Svc().recordings;
  std::vector<std::string> names = files ? files->List() : std::vector<std::string>{};
  if (!names.empty()) return ShowRecording(device, names.front());
  ViewParts v = View(device);
  v.player->Stop();
  v.panel->Show();
  v.title->SetText("");
  v.wave->SetSound({});
  v.wave->SetMarkers({});
  v.wave->onMarker = nullptr;
  v.info->SetText("No recordings yet: arm REC, then turn the receiver on");
  return false;
}

}  // namespace keldrim
