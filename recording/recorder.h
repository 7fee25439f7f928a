#pragma once
// Recorder: while the receiver is on and REC is armed, the microphone goes into a recording,
// one per on-period, with a marker at every word the receiver shows. The capture of a
// running microphone monitor is shared; otherwise the recorder opens its own on the first
// capture device, and hands over whenever the monitor starts or stops. Without a capture
// device REC says so and stays off.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/itc_mod.h"
#include "platform/elements/audio_source.h"
#include "platform/runtime/component.h"
#include "platform/services/culture.h"
#include "platform/services/journal.h"
#include "recording/recording_pump.h"

namespace keldrim {

// "recording-YYYY-MM-DD-HHMMSS": a recording's name from the moment it began.
std::string RecordingStem(const LocalDateTime& began);
// When the recording `name` (a stem, perhaps with a clash suffix and an extension) began;
// nothing for a name of another shape.
std::optional<LocalDateTime> RecordingStart(std::string_view name);

class Recorder : public Component {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kRingSeconds = 2;

  ~Recorder() override;

  void ClickedRec();
  void Tick() override;
  // The recording is completed before the app ends.
  void OnQuit() override;

  ITCmod* itc = nullptr;
  AudioSource* monitor = nullptr;  // the microphone monitor's source; null: none
  bool recArmed = false;
  Element* recOff = nullptr;
  Element* recOn = nullptr;
  Element* recLive = nullptr;   // lit while a recording is written
  Element* noDevice = nullptr;  // the key's mark: REC was refused for want of a device

  bool Recording() const { return pump_ != nullptr; }
  // The last recording stopped because its file could not be written (a full disk); until
  // REC is pressed again.
  bool StoppedOnError() const { return stoppedOnError_; }
  bool Completing() const { return !closing_.empty(); }  // files still being completed
  std::size_t Markers() const { return markers_; }
  // The capture being recorded while Recording(); for the panel's input level.
  std::shared_ptr<const CaptureRing> RecordedRing() const { return ring_; }

 private:
  void Begin();
  void End();
  void Refuse(const std::string& why);
  void ShowArmed(bool armed);
  // The monitor's capture while it runs; null otherwise.
  std::shared_ptr<CaptureRing> MonitorRing() const;
  // A ring to record from: the monitor's live capture, else one of our own; null if none.
  std::shared_ptr<CaptureRing> Capture();
  void ReleaseCapture();
  void KeepCapture();
  void NoteWords();
  std::string NewName();

  std::unique_ptr<RecordingPump> pump_;
  std::vector<std::unique_ptr<RecordingPump>> closing_;  // completing their files
  std::shared_ptr<CaptureRing> ring_;                    // the ring being recorded
  std::string device_;                                   // our own capture's device; empty: sharing
  Journal::Cursor words_;                                // the receiver's journal, read so far
  std::size_t markers_ = 0;
  bool stoppedOnError_ = false;
};

}  // namespace keldrim
