#pragma once
// The open recording of the review: its wave and spectrogram over a window the user zooms
// and scrolls, its words marked on the wave and listed below it (the list and the markers
// select each other), a playhead with play, pause and stop, a loop around the picked word,
// filters on what is played, and a blind review, where a reviewer marks what each word's
// moment holds with the word hidden. The sound is never held: the wave and the spectrogram
// are read on threads of their own (following a recording still being written), and
// playback streams from the file. The builder makes the elements, points the fields below
// at them and wires the keys to the methods.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/component.h"
#include "platform/runtime/element.h"
#include "platform/services/color.h"
#include "platform/services/recording_files.h"
#include "platform/services/review_marks.h"
#include "platform/services/review_tools.h"
#include "review/played_sound.h"
#include "review/playhead.h"
#include "review/spectrogram_scan.h"

namespace keldrim {

class AudioSource;
class Button;
class Label;
class Spectrogram;
class TextInput;
class Waveform;

// The archive's words of the on-period a recording belongs to, in the order of its markers:
// what the blind review marks.
struct ReviewedPeriod {
  std::int64_t period = 0;
  std::vector<std::int64_t> recordIds;
};

class RecordingViewer final : public Component {
 public:
  static constexpr int kListRows = 7;

  // The colours of what lights up: a row's word and outline, a switch key's legend and edge.
  struct Look {
    Color rowText, rowLitText;
    Color edge, litEdge;
    Color keyText, keyLitText;
  };

  RecordingViewer();
  ~RecordingViewer() override;

  Look look;
  ReviewTools* tools = nullptr;  // null: nothing plays
  Label* info = nullptr;
  Label* title = nullptr;
  Label* elapsed = nullptr;
  Label* axisFrom = nullptr;
  Label* axisTo = nullptr;
  Waveform* wave = nullptr;
  Spectrogram* spectrum = nullptr;
  AudioSource* player = nullptr;
  Button *playKey = nullptr, *stopKey = nullptr, *loopKey = nullptr;
  Button *reverseKey = nullptr, *voiceKey = nullptr, *humKey = nullptr, *blindKey = nullptr;
  Button* speedKey = nullptr;
  Element* list = nullptr;
  std::vector<Button*> rows;  // kListRows of them
  std::vector<Label*> rowTexts;
  Element* blindBox = nullptr;
  TextInput* reviewer = nullptr;
  Label* blindInfo = nullptr;

  // Shows `recording`; with `period`, the blind review marks its words.
  void Open(Recording recording, const ReviewedPeriod* period);
  // Nothing open, `text` saying why.
  void Clear(const std::string& text);
  void Close();

  // --- playback
  void PlayPause();
  void Stop();
  // Picks marker `i` (in the list and on the wave), and plays from it when `play`.
  void Select(std::size_t i, bool play);
  void SelectRow(int row);
  void ToggleLoop();
  void ToggleReverse();
  void ToggleVoice();
  void CycleSpeed();
  void CycleHum();

  // --- zoom and scroll
  // The span shown times `factor`, about the point `at` (0..1) of it.
  void Zoom(double factor, double at = 0.5);
  // The window moved by `share` of its span (positive: later).
  void Scroll(double share);
  void ScrollList(int rowsBy);
  // A key while the view is open; false when it is not the view's.
  bool Key(Element::Key key);

  // --- blind review
  void ToggleBlind();
  void MarkBlind(ReviewMark mark);
  void ReplayBlind();

  void Tick() override;
  // Blind playback ends at the moment's end.
  void LateTick() override;
  // The markers on the wave, by their index in the recording.
  const std::vector<std::size_t>& ShownMarkers() const { return shownMarkers_; }
  // Until the wave of the window has been read (the next frame shows it).
  void WaitForWave();

 private:
  class OverviewScan;  // the whole recording's wave
  class WindowScan;    // a window finer than the overview holds

  std::uint64_t ToPlayed(std::uint64_t source) const;
  std::uint64_t SourcePosition() const;
  FrameSpan PlayedSpan(FrameSpan source) const;
  void SetFilters(PlayFilters f);
  void SetLoopAround(std::uint64_t frame);
  void StartAt(std::uint64_t played);
  void StopStream();
  void FollowTheFile();
  void SetWindow(double from, double span);
  void CentreOn(std::uint64_t frame);
  double AtOf(std::uint64_t frame) const;
  void ShowWindow();
  void ShowSpectrum();
  void ShowMarkers();
  int Highlighted() const;
  void ShowList();
  void ShowLoop();
  void ShowPlayhead();
  void ShowTransport();
  void SetBlind(bool on);
  void PlayBlind();
  std::string Summary() const;
  void ShowProgress();

  std::unique_ptr<Recording> recording_;
  std::optional<ReviewedPeriod> period_;
  std::unique_ptr<OverviewScan> scan_;
  std::unique_ptr<WindowScan> windowScan_;
  std::unique_ptr<SpectrogramScan> spectrumScan_;
  std::uint64_t spectrumFrom_ = 0, spectrumTo_ = 0;  // of the scan running
  FrameSpan shownSpectrum_;
  std::uint64_t frames_ = 0;
  std::uint64_t viewFrom_ = 0, viewTo_ = 1;
  bool windowDirty_ = true;
  std::vector<std::size_t> shownMarkers_;
  Playhead playhead_;
  PlayedStream* stream_ = nullptr;  // the player's clip's
  PlayFilters filters_;
  std::uint64_t reverseEnd_ = 0;
  bool looping_ = false;
  std::optional<FrameSpan> loopSource_;
  int selected_ = -1;
  int lastLit_ = -2;
  int listTop_ = 0;
  int shownPercent_ = -1;
  int sinceLive_ = 0;
  int sinceFill_ = 0;
  bool blind_ = false;
  std::size_t blindAt_ = 0;
  std::uint64_t blindStop_ = 0;
};

}  // namespace keldrim
