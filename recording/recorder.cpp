#include "recording/recorder.h"

#include <charconv>
#include <cstdio>

#include "platform/services/log.h"

namespace keldrim {
namespace {

constexpr std::string_view kPrefix = "recording-";

}  // namespace

std::string RecordingStem(const LocalDateTime& t) {
  char name[64];
  std::snprintf(name, sizeof name, "recording-%04d-%02d-%02d-%02d%02d%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return name;
}

std::optional<LocalDateTime> RecordingStart(std::string_view name) {
  if (!name.starts_with(kPrefix)) return std::nullopt;
  const std::string_view stamp = name.substr(kPrefix.size());
  // YYYY-MM-DD-HHMMSS, then the end, a clash suffix or the extension.
  if (stamp.size() < 17 || (stamp.size() > 17 && stamp[17] != '-' && stamp[17] != '.'))
    return std::nullopt;
  auto field = [stamp](std::size_t at, std::size_t size, int& out) {
    const char* end = stamp.data() + at + size;
    auto [ptr, ec] = std::from_chars(stamp.data() + at, end, out);
    return ec == std::errc() && ptr == end;
  };
  LocalDateTime t;
  if (stamp[4] != '-' || stamp[7] != '-' || stamp[10] != '-' || !field(0, 4, t.year) ||
      !field(5, 2, t.month) || !field(8, 2, t.day) || !field(11, 2, t.hour) ||
      !field(13, 2, t.minute) || !field(15, 2, t.second))
    return std::nullopt;
  return t;
}

Recorder::~Recorder() {
  End();
  closing_.clear();  // waits for the files to be complete
}

void Recorder::ClickedRec() {
  stoppedOnError_ = false;
  if (recArmed) {
    Log::Info("REC OFF");
    ShowArmed(false);
    End();
    return;
  }
  Log::Info("REC ON");
  if (!Svc().recordings) {
    Refuse("recording: there is nowhere to keep recordings; REC is off");
    return;
  }
  if (!MonitorRing() && Svc().microphone->Devices().empty()) {
    Refuse("recording: no capture device; REC is off");
    return;
  }
  if (noDevice) noDevice->Hide();
  ShowArmed(true);
}

void Recorder::Tick() {
  // Pumps without a thread of their own move on in the frames.
  if (pump_) pump_->Step();
  for (const auto& p : closing_) p->Step();
  std::erase_if(closing_, [](const auto& p) { return p->Done(); });
  if (pump_ && pump_->Failed()) {  // the file could not be created or written (logged)
    End();
    ShowArmed(false);  // REC goes out: nothing more is recorded
    stoppedOnError_ = true;
  }
  // A word shown in the last frame is marked even when the power went off since.
  if (pump_) KeepCapture();
  if (pump_) NoteWords();
  const bool want = recArmed && itc && itc->isStarted;
  if (want && !pump_) Begin();
  if (!want && pump_) End();
}

void Recorder::OnQuit() {
  End();
  closing_.clear();
}

void Recorder::Begin() {
  std::shared_ptr<CaptureRing> ring = Capture();
  if (!ring) {
    Refuse("recording: no capture device; REC is off");
    return;
  }
  Log::Info("Recording");
  pump_ = std::make_unique<RecordingPump>(
      [files = Svc().recordings, name = NewName()] { return files->Create(name, kRate); }, kRate);
  ring_ = ring;
  pump_->Attach(std::move(ring));
  words_ = itc->journal.End();  // the power-on record is not a word
  markers_ = 0;
  if (recLive) recLive->Show();
}

void Recorder::End() {
  if (!pump_) return;
  pump_->Finish();
  ReleaseCapture();
  closing_.push_back(std::move(pump_));
  words_ = {};  // the journal need not keep records for a recorder at rest
  if (recLive) recLive->Hide();
  Log::Info("Recording ended");
}

void Recorder::Refuse(const std::string& why) {
  Log::Warning(why);
  ShowArmed(false);
  if (noDevice) noDevice->Show();
}

void Recorder::ShowArmed(bool armed) {
  recArmed = armed;
  if (recOff) recOff->SetShown(!armed);
  if (recOn) recOn->SetShown(armed);
}

std::shared_ptr<CaptureRing> Recorder::MonitorRing() const {
  if (monitor && monitor->clip && monitor->clip->live && !monitor->clip->live->Ended())
    return monitor->clip->live;
  return nullptr;
}

std::shared_ptr<CaptureRing> Recorder::Capture() {
  if (std::shared_ptr<CaptureRing> shared = MonitorRing()) return shared;
  Microphone& microphone = *Svc().microphone;
  std::vector<std::string> devices = microphone.Devices();
  if (devices.empty()) return nullptr;
  ClipPtr clip = microphone.Start(devices.front(), true, kRingSeconds, kRate);
  if (!clip || !clip->live) return nullptr;
  device_ = devices.front();
  return clip->live;
}

void Recorder::ReleaseCapture() {
  // A ring that ended was taken over (the monitor restarted the device) or closed: the
  // device is not ours to end any more.
  if (!device_.empty() && ring_ && !ring_->Ended()) Svc().microphone->End(device_);
  device_.clear();
  ring_.reset();
}

void Recorder::KeepCapture() {
  const bool lost = ring_->Ended() || (!device_.empty() && !Svc().microphone->IsRecording(device_));
  if (!lost) return;
  pump_->Detach();
  ReleaseCapture();
  std::shared_ptr<CaptureRing> ring = Capture();
  if (!ring) {
    Log::Warning("recording: the capture device went away; the recording ends here");
    End();
    ShowArmed(false);
    if (noDevice) noDevice->Show();
    return;
  }
  ring_ = ring;
  pump_->Attach(std::move(ring));
}

void Recorder::NoteWords() {
  for (const JournalRecord& record : itc->journal.Read(words_).records) {
    if (record.kind != RecordKind::Word) continue;
    pump_->Mark(record.word);
    ++markers_;
  }
}

std::string Recorder::NewName() { return RecordingStem(Svc().clock->Now()); }

}  // namespace keldrim
