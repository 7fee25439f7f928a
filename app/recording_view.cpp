#include "app/recording_view.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "app/skin.h"
#include "platform/elements/audio_source.h"
#include "platform/elements/label.h"
#include "platform/elements/waveform.h"
#include "platform/local/recording_stream.h"
#include "platform/runtime/component.h"
#include "platform/runtime/scene.h"
#include "platform/services/log.h"
#include "platform/services/services.h"

namespace keldrim {
namespace {

using namespace skin;

constexpr Box kView{60, 1000, 960, 560};
constexpr char kViewName[] = "recordingView";
// Frames read at once while the columns are made (a quarter of a megabyte).
constexpr std::size_t kScanBlockFrames = 65536;

std::string Duration(double seconds) {
  const auto s = static_cast<long long>(seconds + 0.5);
  const std::string ss = std::to_string(s % 60);
  return std::to_string(s / 60) + ":" + (ss.size() < 2 ? "0" : "") + ss;
}

// The waveform's columns of a recording, made in one pass on a thread of its own.
class WaveScan {
 public:
  WaveScan(std::shared_ptr<RecordingSound> sound, std::uint64_t frames)
      : sound_(std::move(sound)), peaks_(frames) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
      Log::Warning(std::string("recording: cannot read the sound (") + e.what() + ")");
      done_.store(true, std::memory_order_release);
    }
  }
  ~WaveScan() {
    cancel_.store(true, std::memory_order_relaxed);
    Wait();
  }
  WaveScan(const WaveScan&) = delete;
  WaveScan& operator=(const WaveScan&) = delete;

  std::uint64_t Seen() const { return seen_.load(std::memory_order_relaxed); }
  bool Done() const { return done_.load(std::memory_order_acquire); }
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }
  // Once Done.
  const WavePeaks& Peaks() const { return peaks_; }

 private:
  void Run() {
    std::vector<float> block(kScanBlockFrames);
    std::uint64_t at = 0;
    while (!cancel_.load(std::memory_order_relaxed)) {
      const std::size_t got = sound_->Read(at, block.data(), block.size());
      if (got == 0) break;
      peaks_.Add(block.data(), got);
      at += got;
      seen_.store(peaks_.Seen(), std::memory_order_relaxed);
    }
    done_.store(true, std::memory_order_release);
  }

  std::shared_ptr<RecordingSound> sound_;
  WavePeaks peaks_;  // the thread's until done
  std::atomic<std::uint64_t> seen_{0};
  std::atomic<bool> done_{false};
  std::atomic<bool> cancel_{false};
  std::thread thread_;
};

// The open recording of the view, and the reading of its wave.
class RecordingViewer final : public Component {
 public:
  Label* info = nullptr;
  Waveform* wave = nullptr;
  AudioSource* player = nullptr;

  void Open(Recording recording) {
    Close();
    recording_ = std::make_shared<const Recording>(std::move(recording));
    const Recording& r = *recording_;
    std::vector<Waveform::Marker> markers;
    for (const RecordingMarker& m : r.markers) {
      const double at = r.frames == 0 ? 0 : static_cast<double>(m.frame) / r.frames;
      markers.push_back({std::min(at, 1.0), m.word});
    }
    wave->SetSound({});
    wave->SetMarkers(std::move(markers));
    std::shared_ptr<const Recording> kept = recording_;
    AudioSource* p = player;
    wave->onMarker = [kept, p](int i) {
      const RecordingMarker& m = kept->markers[static_cast<std::size_t>(i)];
      Log::Info("Playing the recording from \"" + m.word + "\"");
      p->clip = RecordingStream::Clip(kept->sound, m.frame);
      p->Play();
    };
    scan_ = std::make_unique<WaveScan>(r.sound, r.frames);
    shownPercent_ = -1;
    ShowProgress();
  }

  // Nothing open: the wave flat and silent, `text` in its place.
  void Clear(const std::string& text) {
    Close();
    wave->SetSound({});
    wave->SetMarkers({});
    info->SetText(text);
  }

  // Stops the sound and the reading, and lets the file go.
  void Close() {
    player->Stop();
    player->clip = nullptr;
    wave->onMarker = nullptr;
    scan_.reset();
    recording_.reset();
  }

  void WaitForWave() {
    if (scan_) scan_->Wait();
  }

  void Tick() override {
    if (!scan_) return;
    if (!scan_->Done()) {
      ShowProgress();
      return;
    }
    wave->SetPeaks(scan_->Peaks());
    const Recording& r = *recording_;
    if (scan_->Peaks().Seen() < r.frames)
      Log::Warning("recording: \"" + r.name + "\" could be read to " +
                   Duration(static_cast<double>(scan_->Peaks().Seen()) / r.rate) + " only");
    scan_.reset();
    info->SetText(Summary() + "press a word to play");
  }

 private:
  std::string Summary() const {
    const Recording& r = *recording_;
    const double seconds = r.rate > 0 ? static_cast<double>(r.frames) / r.rate : 0;
    return Duration(seconds) + "   " + std::to_string(r.markers.size()) +
           (r.markers.size() == 1 ? " word" : " words") + "   ";
  }

  void ShowProgress() {
    const std::uint64_t frames = std::max<std::uint64_t>(recording_->frames, 1);
    const int percent = static_cast<int>(scan_->Seen() * 100 / frames);
    if (percent == shownPercent_) return;
    shownPercent_ = percent;
    info->SetText(Summary() + "reading the sound " + std::to_string(percent) + "%");
  }

  std::shared_ptr<const Recording> recording_;
  std::unique_ptr<WaveScan> scan_;
  int shownPercent_ = -1;
};

RecordingViewer& View(Element& device) {
  if (Element* panel = device.FindChild(kViewName)) {
    if (auto* viewer = panel->GetComponent<RecordingViewer>()) return *viewer;
  }
  Element& panel = AddPanel(device, kViewName, kView, "RECORDING");
  RecordingViewer& v = panel.AddComponent<RecordingViewer>();
  v.player = &panel.AddChild<AudioSource>("recordingPlayer");
  RecordingViewer* viewer = &v;
  AddCloseKey(panel, "recordingClose", kView.w, kView.h).onClick = [viewer, p = &panel] {
    viewer->Close();
    p->Hide();
  };
  TextStyle title = PanelText(26, kLegend);
  AddText(panel, "recordingTitle", "", {36, kView.h - 150, kView.w - 72, 40}, title);
  v.info = &AddText(panel, "recordingInfo", "", {36, 24, kView.w - 72, 36}, PanelText(24, kAccent));
  v.wave = &panel.AddChild<Waveform>("recordingWave");
  v.wave->SetRect(36, 72, kView.w - 72, kView.h - 240);
  return v;
}

Label& Title(RecordingViewer& v) {
  return static_cast<Label&>(*v.GetElement().FindChild("recordingTitle"));
}

}  // namespace

bool ShowRecording(Element& device, const std::string& name) {
  RecordingViewer& v = View(device);
  v.Close();
  v.GetElement().Show();
  Title(v).SetText(name);
  RecordingFiles* files = device.GetScene().Svc().recordings;
  std::string why = "no recordings here";
  std::optional<Recording> read = files ? files->Read(name, &why) : std::nullopt;
  if (!read) {
    // The reason's details, if any, are in the log.
    v.Clear("This recording cannot be read: " + why.substr(0, why.find(" (")));
    return false;
  }
  v.Open(std::move(*read));
  return true;
}

bool ShowLastRecording(Element& device) {
  RecordingFiles* files = device.GetScene().Svc().recordings;
  std::vector<std::string> names = files ? files->List() : std::vector<std::string>{};
  if (!names.empty()) return ShowRecording(device, names.front());
  RecordingViewer& v = View(device);
  v.GetElement().Show();
  Title(v).SetText("");
  v.Clear("No recordings yet: arm REC, then turn the receiver on");
  return false;
}

void WaitForRecordingWave(Element& device) {
  if (Element* panel = device.FindChild(kViewName))
    if (auto* viewer = panel->GetComponent<RecordingViewer>()) viewer->WaitForWave();
}

}  // namespace keldrim
