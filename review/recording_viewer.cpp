/*
 * Shows one recording at a time and plays it, with wave, spectrogram, word list, loop, filters and
 * a blind review in which the words are hidden. Open starts an overview scan on a thread; Tick
 * then moves the playhead by the stream's count, follows a growing file and redraws what changed.
 * Positions come in two kinds: the view, the markers and loopSource_ count source frames, while
 * the playhead counts played frames, which run the other way when reversed, and ToPlayed converts
 * in both directions. A new position or filter replaces the stream through StartAt instead of
 * moving it.
 */
#include "review/recording_viewer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include "platform/elements/audio_source.h"
#include "platform/elements/button.h"
#include "platform/elements/label.h"
#include "platform/elements/spectrogram.h"
#include "platform/elements/text_input.h"
#include "platform/elements/waveform.h"
#include "platform/services/log.h"
#include "platform/services/services.h"
#include "review/wave_overview.h"

namespace keldrim {
namespace {

// Frames read at once while the wave is made (a quarter of a megabyte).
constexpr std::size_t kScanBlockFrames = 65536;
// How often a recording still being written is looked at again, in frames of the loop.
constexpr int kLiveEveryFrames = 30;
// How often the wave shows how far its reading got.
constexpr int kFillEveryFrames = 6;
// The loop and the blind review play this many seconds either side of a word.
constexpr double kAroundSeconds = 2.0;
constexpr double kMinSpanSeconds = 0.1;
constexpr std::size_t kSpectrumFrames = 1024;
constexpr std::size_t kSpectrumColumns = 240, kSpectrumBands = 48;

// With tenths the time is cut off, without them it is rounded to the nearest second: 59.96 gives
// 0:59.9 or 1:00. Hours appear from 3600 seconds on, so 3725 gives 1:02:05. Negative times show as
// zero.
std::string Clock(double seconds, bool tenths) {
  seconds = std::max(seconds, 0.0);
  const auto whole = static_cast<long long>(tenths ? seconds : seconds + 0.5);
  char text[48];
  const long long h = whole / 3600, m = whole / 60 % 60, s = whole % 60;
  if (h > 0)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", h, m, s);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", m, s);
  std::string out = text;
  if (tenths) out += "." + std::to_string(static_cast<int>((seconds - whole) * 10) % 10);
  return out;
}

// The label is found by its name, the key's own with Label added, and cast without a check, so an
// element of that name must be a Label. A key without one is left alone.
void SetLegend(Button& key, const std::string& legend) {
  if (auto* label = static_cast<Label*>(key.FindChild(key.Name() + "Label")))
    label->SetText(legend);
}

}  // namespace

// The wave of a recording read in one pass on a thread of its own into an overview, which
// then follows the file as it grows until the scan is dropped.
class RecordingViewer::OverviewScan {
 public:
  // The overview is made for the file's length or 600 seconds, whichever is longer: at 48 kHz at
  // least 28,800,000 frames. target_ stays at the length when opened, so Caught does not move away
  // as a live file grows.
  OverviewScan(std::shared_ptr<RecordingSound> sound, std::uint64_t frames, int rate)
      : sound_(std::move(sound)),
        overview_(std::max<std::uint64_t>(frames, static_cast<std::uint64_t>(rate) * 600)),
        target_(frames) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
      Log::Warning(std::string("recording: cannot read the sound (") + e.what() + ")");
      // Counts as stopped, so that Caught turns true and neither Tick nor Wait goes on waiting for
      // a thread that never ran.
      stopped_.store(true);
    }
  }
  // Blocks until the thread notices the flag, which can take as long as a read in progress or the
  // 100 ms sleep in Run.
  ~OverviewScan() {
    cancel_.store(true, std::memory_order_relaxed);
    if (thread_.joinable()) thread_.join();
  }
  OverviewScan(const OverviewScan&) = delete;
  OverviewScan& operator=(const OverviewScan&) = delete;

  const WaveOverview& Overview() const { return overview_; }
  // Read as far as the file held when opened, or stopped (a read failed).
  bool Caught() const { return stopped_.load() || overview_.Seen() >= target_; }
  bool Stopped() const { return stopped_.load(); }
  void Wait() const {
    while (!Caught()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  // Reads block after block to the end, then polls for growth. A window scan may read the same
  // sound on its own thread meanwhile, so the sound's Read has to bear calls from more than one
  // thread.
  void Run() {
    std::vector<float> block(kScanBlockFrames);
    std::uint64_t at = 0;
    while (!cancel_.load(std::memory_order_relaxed)) {
      const std::size_t got = sound_->Read(at, block.data(), block.size());
      if (got > 0) {
        overview_.Add(block.data(), got);
        at += got;
        continue;
      }
      if (at < target_) break;  // the file could not give what it said it held
      // At the end: the file may still grow.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      sound_->Refresh();
    }
    // Reached after a cancel as well as a failed read, so Wait is let go in either case.
    stopped_.store(true);
  }

  std::shared_ptr<RecordingSound> sound_;
  WaveOverview overview_;
  std::uint64_t target_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> stopped_{false};
  std::thread thread_;
};

// The columns of a window of the recording finer than the overview holds, read once.
class RecordingViewer::WindowScan {
 public:
  // The sound is moved into the thread's function, which keeps it alive for as long as the scan
  // reads. If no thread starts, the scan counts as done with nothing added to its peaks.
  WindowScan(std::shared_ptr<RecordingSound> sound, std::uint64_t from, std::uint64_t to)
      : from_(from), to_(to), peaks_(to - from) {
    try {
      thread_ = std::thread([this, s = std::move(sound)] { Run(*s); });
    } catch (const std::system_error&) {
      done_.store(true);
    }
  }
  ~WindowScan() {
    cancel_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  WindowScan(const WindowScan&) = delete;
  WindowScan& operator=(const WindowScan&) = delete;
  // The acquire load pairs with the release store at the end of Run: once this is true, Run has
  // finished with the peaks and the caller's thread may read them. Before that they are still
  // being written.
  bool Done() const { return done_.load(std::memory_order_acquire); }
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }
  // A window that merely lies inside the scanned one does not count, since the peaks were laid out
  // for exactly this length.
  bool Covers(std::uint64_t from, std::uint64_t to) const { return from == from_ && to == to_; }
  const WavePeaks& Peaks() const { return peaks_; }

 private:
  void Run(RecordingSound& sound) {
    std::vector<float> block(kScanBlockFrames);
    std::uint64_t at = from_;
    while (at < to_ && !cancel_.load()) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), to_ - at));
      const std::size_t got = sound.Read(at, block.data(), want);
      // A read that gives nothing ends the scan early; it still counts as done, with the peaks
      // gathered so far.
      if (got == 0) break;
      peaks_.Add(block.data(), got);
      at += got;
    }
    done_.store(true, std::memory_order_release);
  }
  std::uint64_t from_, to_;
  WavePeaks peaks_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Constructor and destructor are defined here because the scan classes are complete only in this
// file, and a unique_ptr needs the complete type to destroy what it holds.
RecordingViewer::RecordingViewer() = default;
RecordingViewer::~RecordingViewer() = default;

void RecordingViewer::Open(Recording recording, const ReviewedPeriod* period) {
  // Close comes first so that the old scans' threads are joined and the old stream is dropped
  // before the recording changes.
  Close();
  recording_ = std::make_unique<Recording>(std::move(recording));
  period_ = period ? std::optional<ReviewedPeriod>(*period) : std::nullopt;
  frames_ = recording_->frames;
  viewFrom_ = 0;
  // At least one frame wide even for an empty recording, since AtOf divides by the window's width.
  viewTo_ = std::max<std::uint64_t>(frames_, 1);
  scan_ = std::make_unique<OverviewScan>(recording_->sound, frames_, recording_->rate);
  playhead_ = Playhead();
  selected_ = -1;
  listTop_ = 0;
  // No real percentage equals -1, so the first ShowProgress writes its text.
  shownPercent_ = -1;
  windowDirty_ = true;
  // SetBlind redraws markers, list and transport, which read the recording, the view and the
  // playhead, so those are set up above it.
  SetBlind(false);
  wave->SetSound({});
  wave->SetLoopSpan(1, 0);
  spectrum->SetLevels({}, 0);
  ShowMarkers();
  ShowList();
  ShowTransport();
  ShowProgress();
}

void RecordingViewer::Clear(const std::string& text) {
  Close();
  wave->SetSound({});
  wave->SetMarkers({});
  wave->SetPlayhead(-1);
  spectrum->SetLevels({}, 0);
  spectrum->SetPlayhead(-1);
  for (Button* row : rows) row->Hide();
  info->SetText(text);
  elapsed->SetText("");
  axisFrom->SetText("");
  axisTo->SetText("");
}

void RecordingViewer::Close() {
  StopStream();
  playhead_ = Playhead();
  scan_.reset();
  windowScan_.reset();
  spectrumScan_.reset();
  recording_.reset();
  blind_ = false;
}

// With listTop_ at 10, row 2 is marker 12. Select ignores an index past the last marker, so an
// empty row does nothing.
void RecordingViewer::SelectRow(int row) { Select(static_cast<std::size_t>(listTop_ + row), true); }

void RecordingViewer::PlayPause() {
  if (!recording_) return;
  if (playhead_.GetState() == Playhead::State::Playing) {
    // Pausing drops the stream; the playhead keeps the position of its last Update, and playing on
    // starts a new stream there.
    playhead_.Pause();
    StopStream();
  } else {
    StartAt(playhead_.Position());
  }
  ShowTransport();
}

void RecordingViewer::Stop() {
  if (!recording_) return;
  playhead_.Stop();
  StopStream();
  ShowTransport();
}

void RecordingViewer::Select(std::size_t i, bool play) {
  if (!recording_ || i >= recording_->markers.size()) return;
  selected_ = static_cast<int>(i);
  const std::uint64_t frame = recording_->markers[i].frame;
  // Set before StartAt, because PlayFrom pulls a start outside the loop to the loop's beginning;
  // with the old loop still in place, another word's sound would play.
  if (looping_) SetLoopAround(frame);
  // The view and the list move only when the word lies outside them, so picking a visible word
  // leaves both still.
  if (frame < viewFrom_ || frame >= viewTo_) CentreOn(frame);
  if (static_cast<int>(i) < listTop_ || static_cast<int>(i) >= listTop_ + kListRows)
    listTop_ = std::max(0, static_cast<int>(i) - kListRows / 2);
  if (play) {
    Log::Info("Playing the recording from \"" + recording_->markers[i].word + "\"");
    StartAt(ToPlayed(frame));
  }
  ShowMarkers();
  ShowList();
  ShowTransport();
}

void RecordingViewer::ToggleLoop() {
  if (!recording_) return;
  looping_ = !looping_;
  if (looping_) {
    // The loop goes round the picked word, or round the playhead's source frame when no word is
    // picked.
    const std::uint64_t at = selected_ >= 0
                                 ? recording_->markers[static_cast<std::size_t>(selected_)].frame
                                 : SourcePosition();
    SetLoopAround(at);
  } else {
    loopSource_.reset();
    playhead_.SetLoop(std::nullopt);
  }
  ShowLoop();
  ShowTransport();
}

void RecordingViewer::SetFilters(PlayFilters f) {
  if (!recording_) return;
  // Read while the old filters and reverseEnd_ still apply, because the playhead's number means
  // another source frame once they change. With reverseEnd_ 48000, played frame 35999 is source
  // frame 12000 backwards but 35999 forwards.
  const std::uint64_t at = SourcePosition();
  const bool playing = playhead_.GetState() == Playhead::State::Playing;
  StopStream();
  filters_ = f;
  // Backwards, played frame 0 is the last frame present now. StartAt leaves this fixed while
  // reversed, so positions and the loop do not slide as the file grows.
  reverseEnd_ = frames_;
  playhead_ = Playhead();
  if (loopSource_) playhead_.SetLoop(PlayedSpan(*loopSource_));
  // PlayFrom records where playback began, so the Stop below leaves the playhead at the same
  // sound, or at the loop's start if there is a loop. A paused playback therefore ends up stopped.
  playhead_.PlayFrom(ToPlayed(at));
  if (playing)
    StartAt(ToPlayed(at));
  else
    playhead_.Stop();
  ShowTransport();
}
void RecordingViewer::ToggleReverse() {
  PlayFilters f = filters_;
  f.reverse = !f.reverse;
  SetFilters(f);
}
void RecordingViewer::ToggleVoice() {
  PlayFilters f = filters_;
  f.bandPass = !f.bandPass;
  SetFilters(f);
}
void RecordingViewer::CycleSpeed() {
  PlayFilters f = filters_;
  constexpr double kSpeeds[] = {1, 0.75, 0.5, 0.25, 1.5, 2};
  std::size_t i = 0;
  while (i < std::size(kSpeeds) && kSpeeds[i] != f.speed) ++i;
  // The order wraps: 1, 0.75, 0.5, 0.25, 1.5, 2 and back to 1. A speed that is not in the table
  // leaves i at 6, and (6 + 1) % 6 picks 0.75.
  f.speed = kSpeeds[(i + 1) % std::size(kSpeeds)];
  SetFilters(f);
}
void RecordingViewer::CycleHum() {
  PlayFilters f = filters_;
  f.humHz = f.humHz == 0 ? 50 : f.humHz == 50 ? 60 : 0;
  SetFilters(f);
}

void RecordingViewer::Zoom(double factor, double at) {
  if (!recording_) return;
  const double span = static_cast<double>(viewTo_ - viewFrom_);
  const double minSpan = kMinSpanSeconds * recording_->rate;
  const double all = static_cast<double>(std::max<std::uint64_t>(frames_, 1));
  // The lower bound is itself capped at the whole length, because std::clamp needs its bounds in
  // order and a recording may be shorter than the smallest span.
  const double next = std::clamp(span * factor, std::min(minSpan, all), all);
  const double centre = static_cast<double>(viewFrom_) + span * at;
  // The frame at the given share of the window keeps its place on screen: for a window of 1000 to
  // 2000, factor 0.5 and at 0.25 hold frame 1250, so the new window starts at 1250 - 125 = 1125
  // and is 500 long.
  SetWindow(centre - next * at, next);
}
void RecordingViewer::Scroll(double share) {
  if (!recording_) return;
  const double span = static_cast<double>(viewTo_ - viewFrom_);
  SetWindow(static_cast<double>(viewFrom_) + span * share, span);
}
void RecordingViewer::ScrollList(int rowsBy) {
  if (!recording_) return;
  const int n = static_cast<int>(recording_->markers.size());
  // With fewer words than rows the upper bound is 0, so the list stays at the top.
  listTop_ = std::clamp(listTop_ + rowsBy, 0, std::max(0, n - kListRows));
  ShowList();
}

bool RecordingViewer::Key(Element::Key key) {
  // While the reviewer's name is being typed the keys belong to that field, so they are not taken
  // here.
  if (!recording_ || !GetElement().IsShown() || reviewer->Focused()) return false;
  switch (key) {
    case Element::Key::Left:
      Scroll(-0.25);
      return true;
    case Element::Key::Right:
      Scroll(0.25);
      return true;
    case Element::Key::Up:
      Zoom(0.5);
      return true;
    case Element::Key::Down:
      Zoom(2);
      return true;
    case Element::Key::PageUp:
      ScrollList(-kListRows);
      return true;
    case Element::Key::PageDown:
      ScrollList(kListRows);
      return true;
    case Element::Key::Home:
      SetWindow(0, static_cast<double>(viewTo_ - viewFrom_));
      return true;
    case Element::Key::End:
      // Asks for a start at the very end; SetWindow pulls it back by the span, so the last part of
      // the recording fills the window.
      SetWindow(static_cast<double>(frames_), static_cast<double>(viewTo_ - viewFrom_));
      return true;
    default:
      return false;
  }
}

void RecordingViewer::ToggleBlind() {
  if (!recording_) return;
  // Marks are stored under record ids looked up by marker index, so the period must have exactly
  // one id per marker; otherwise marks would land on other words.
  if (!blind_ && (!period_ || period_->recordIds.size() != recording_->markers.size())) {
    info->SetText("Blind review: open this recording from its session in the archive");
    return;
  }
  SetBlind(!blind_);
  if (blind_) {
    blindAt_ = 0;
    if (reviewer->Text().empty()) reviewer->SetFocused(true);
    PlayBlind();
  }
}

void RecordingViewer::MarkBlind(ReviewMark mark) {
  if (!blind_ || !recording_ || !period_) return;
  if (reviewer->Text().empty()) {
    blindInfo->SetText("Type the reviewer's name first");
    reviewer->SetFocused(true);
    return;
  }
  // blindAt_ equals the marker count once the last word is marked, and a further mark is ignored.
  // The index also fits recordIds: ToggleBlind compared the sizes, and FollowTheFile drops period_
  // when words are added.
  if (blindAt_ >= recording_->markers.size()) return;
  ReviewEntry e;
  e.period = period_->period;
  e.recordId = period_->recordIds[blindAt_];
  e.reviewer = reviewer->Text();
  e.mark = mark;
  e.utcMillis = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  if (ReviewMarks* marks = Svc().reviewMarks; !marks || !marks->Put(e)) {
    blindInfo->SetText("The mark could not be kept");
    return;
  }
  // Moves on only after the mark was stored; a failure above leaves the same word up to be marked
  // again.
  ++blindAt_;
  PlayBlind();
}

void RecordingViewer::ReplayBlind() { PlayBlind(); }

void RecordingViewer::Tick() {
  if (!recording_) return;
  if (++sinceLive_ >= kLiveEveryFrames) {
    sinceLive_ = 0;
    FollowTheFile();
  }
  if (stream_) {
    // Finished is asked before Played. The other way round, a stream advancing on another thread
    // could end between the two calls, and the playhead would see the end with a count that falls
    // short of it.
    const bool ended = stream_->Finished();
    // A stretched stream at speed 0.5 that has played 48000 frames has gone through 24000 frames
    // of sound, and the playhead counts the latter.
    const auto played =
        static_cast<std::uint64_t>(static_cast<double>(stream_->Played()) * filters_.speed);
    if (playhead_.Update(played, ended)) {
      StartAt(playhead_.Position());
    } else if (playhead_.GetState() != Playhead::State::Playing) {
      StopStream();
      ShowTransport();
    }
  }
  ShowPlayhead();
  ShowWindow();
  // scan_ exists whenever recording_ does: Open sets both and Close clears both.
  if (!scan_->Caught()) {
    ShowProgress();
  } else if (shownPercent_ != 100) {
    // ShowProgress stops at 99 and Open goes back to -1, so this branch runs once for each
    // opening, when the scan has caught up.
    shownPercent_ = 100;
    // recording_->frames is the length when opened, which was the scan's target. frames_ may have
    // grown since, and comparing with it could warn about sound that is merely new.
    if (scan_->Overview().Seen() < recording_->frames)
      Log::Warning("recording: \"" + recording_->name + "\" could be read to " +
                   Clock(static_cast<double>(scan_->Overview().Seen()) / recording_->rate, false) +
                   " only");
    windowDirty_ = true;
    ShowWindow();
    info->SetText(Summary() + "press a word to play");
  }
}

std::uint64_t RecordingViewer::ToPlayed(std::uint64_t source) const {
  if (!filters_.reverse) return source;
  // The mapping is its own inverse: with reverseEnd_ 48000, source 12000 gives 35999, and 35999
  // gives 12000 back. Sound added after the reversal was switched on lies at or past reverseEnd_
  // and maps to 0.
  return source < reverseEnd_ ? reverseEnd_ - 1 - source : 0;
}
std::uint64_t RecordingViewer::SourcePosition() const { return ToPlayed(playhead_.Position()); }
FrameSpan RecordingViewer::PlayedSpan(FrameSpan source) const {
  if (!filters_.reverse) return source;
  // The ends swap and the span stays half-open: with reverseEnd_ 48000, source [1000, 2000)
  // becomes [46000, 47000). The max keeps an end of 0 from wrapping round to a huge number.
  return {ToPlayed(std::max(source.to, std::uint64_t{1}) - 1), ToPlayed(source.from) + 1};
}

void RecordingViewer::SetLoopAround(std::uint64_t frame) {
  // At 48 kHz a word at frame 480000 gives [384000, 576000); near either end of the recording the
  // span is cut to what exists.
  loopSource_ = LoopAround(frame, recording_->rate, kAroundSeconds, frames_);
  playhead_.SetLoop(PlayedSpan(*loopSource_));
  ShowLoop();
}

void RecordingViewer::StartAt(std::uint64_t played) {
  StopStream();
  playhead_.PlayFrom(played);
  if (!filters_.reverse) reverseEnd_ = frames_;
  if (!tools) {  // nothing wired to play with: the playhead stays where it was put
    playhead_.Pause();
    return;
  }
  // Without a stretcher in the build the sound plays at its own speed.
  std::unique_ptr<TimeStretch> stretch;
  if (filters_.speed != 1) stretch = tools->NewStretch(recording_->rate);
  auto sound = std::make_shared<PlayedSound>(recording_->sound, recording_->rate, filters_,
                                             reverseEnd_, std::move(stretch));
  auto clip = std::make_shared<AudioClip>();
  // PlayFrom may have moved the start into the loop, so the stream begins at the playhead's
  // position and not at the argument.
  std::shared_ptr<PlayedStream> stream = tools->Stream(sound, playhead_.Position());
  // A borrowed pointer: the clip handed to the player owns the stream, and StopStream clears both
  // together so that this one does not dangle.
  stream_ = stream.get();
  clip->stream = std::move(stream);
  player->clip = std::move(clip);
  player->Play();
}

void RecordingViewer::StopStream() {
  player->Stop();
  player->clip = nullptr;
  stream_ = nullptr;
}

// A recording still being written: its new sound and words.
void RecordingViewer::FollowTheFile() {
  const std::uint64_t now = recording_->sound->Refresh();
  if (now <= frames_) return;
  // Judged against the old length, before frames_ changes: a window that showed the whole
  // recording goes on doing so, while a zoomed one stays where it is.
  const bool wholeShown = viewFrom_ == 0 && viewTo_ >= frames_;
  frames_ = now;
  if (wholeShown) viewTo_ = frames_;
  windowDirty_ = true;
  if (RecordingFiles* files = Svc().recordings) {
    if (std::optional<Recording> again = files->Read(recording_->name)) {
      // The list is replaced only by a longer one, so selected_ and other marker indices stay in
      // range.
      if (again->markers.size() > recording_->markers.size()) {
        recording_->markers = std::move(again->markers);
        if (period_) period_.reset();  // its words were counted when it opened
        ShowList();
      }
    }
  }
  ShowMarkers();
  // While the overview is still being read, the info line belongs to ShowProgress.
  if (shownPercent_ == 100) info->SetText(Summary() + "still being written");
}

void RecordingViewer::SetWindow(double from, double span) {
  const double all = static_cast<double>(std::max<std::uint64_t>(frames_, 1));
  // The span is clamped first, so that all - span cannot be negative and the next clamp has
  // ordered bounds. In 100000 frames, a start of 90000 with a span of 20000 becomes [80000,
  // 100000).
  span = std::clamp(span, 1.0, all);
  from = std::clamp(from, 0.0, all - span);
  const auto f = static_cast<std::uint64_t>(from);
  const auto t = std::min<std::uint64_t>(f + static_cast<std::uint64_t>(span),
                                         std::max<std::uint64_t>(frames_, 1));
  // An unchanged window stops here, which spares the redraw and a fresh look at the columns.
  if (f == viewFrom_ && t == viewTo_) return;
  viewFrom_ = f;
  viewTo_ = std::max(t, f + 1);
  windowDirty_ = true;
  ShowMarkers();
  ShowLoop();
}

void RecordingViewer::CentreOn(std::uint64_t frame) {
  const double span = static_cast<double>(viewTo_ - viewFrom_);
  SetWindow(static_cast<double>(frame) - span / 2, span);
}

// The window's left edge is 0 and its right edge 1; a frame outside gives a value beyond them,
// which ShowLoop and ShowMarkers clamp. The casts come before the subtraction because frames are
// unsigned and may lie left of the window.
double RecordingViewer::AtOf(std::uint64_t frame) const {
  return (static_cast<double>(frame) - static_cast<double>(viewFrom_)) /
         static_cast<double>(viewTo_ - viewFrom_);
}

// The wave's columns of the window: from the overview when it is fine enough, else read.
void RecordingViewer::ShowWindow() {
  // While the overview is being read, the wave fills in as it goes.
  if (!scan_->Caught() && ++sinceFill_ >= kFillEveryFrames) {
    sinceFill_ = 0;
    windowDirty_ = true;
  }
  if (windowDirty_) {
    std::vector<float> lows, highs;
    windowDirty_ = false;
    if (scan_->Overview().Columns(viewFrom_, viewTo_, Waveform::kColumns, lows, highs)) {
      // The overview serves this window, so a finer scan still under way is dropped, which cancels
      // it and joins its thread.
      windowScan_.reset();
      wave->SetColumns(std::move(lows), std::move(highs));
    } else if (!windowScan_ || !windowScan_->Covers(viewFrom_, viewTo_)) {
      // Replacing a scan made for another window cancels that one and waits for its thread. The
      // columns on screen stay until the new scan is done.
      windowScan_ = std::make_unique<WindowScan>(recording_->sound, viewFrom_, viewTo_);
    }
  }
  if (windowScan_ && windowScan_->Done()) {
    wave->SetPeaks(windowScan_->Peaks());
    windowScan_.reset();
  }
  ShowSpectrum();
}

// The spectrogram of the window, made afresh when the window moved or grew.
void RecordingViewer::ShowSpectrum() {
  if (spectrumScan_ && spectrumScan_->Done()) {
    spectrum->SetLevels(spectrumScan_->Levels(), spectrumScan_->Bands());
    shownSpectrum_ = {spectrumFrom_, spectrumTo_};
    spectrumScan_.reset();
  }
  const FrameSpan want{viewFrom_, std::min(viewTo_, frames_)};
  // One scan runs at a time. A window that moves meanwhile is picked up by a later call, once the
  // running scan has been shown and the wanted span still differs from it.
  if (want == shownSpectrum_ || spectrumScan_) return;
  spectrumFrom_ = want.from;
  spectrumTo_ = want.to;
  // Without a transform in the build the scan is done at once, with no levels.
  std::unique_ptr<Spectrum> fft = tools ? tools->NewSpectrum(kSpectrumFrames) : nullptr;
  spectrumScan_ =
      std::make_unique<SpectrogramScan>(recording_->sound, std::move(fft), recording_->rate,
                                        want.from, want.to, kSpectrumColumns, kSpectrumBands);
}

// Blocks until the sound has been read for the current window. If the overview is fine enough,
// windowDirty_ stays set and the next ShowWindow draws from it; a finished window scan is likewise
// shown there.
void RecordingViewer::WaitForWave() {
  if (!scan_) return;
  scan_->Wait();
  if (windowDirty_) {
    std::vector<float> lows, highs;
    if (!scan_->Overview().Columns(viewFrom_, viewTo_, Waveform::kColumns, lows, highs) &&
        (!windowScan_ || !windowScan_->Covers(viewFrom_, viewTo_))) {
      windowScan_ = std::make_unique<WindowScan>(recording_->sound, viewFrom_, viewTo_);
      windowDirty_ = false;
    }
  }
  if (windowScan_) windowScan_->Wait();
  ShowSpectrum();
  if (spectrumScan_) spectrumScan_->Wait();
}

void RecordingViewer::ShowMarkers() {
  if (!recording_) return;
  std::vector<Waveform::Marker> shown;
  shownMarkers_.clear();
  int selected = -1;
  const auto& ms = recording_->markers;
  // The binary search needs the markers in order of frame, as does the one in Highlighted.
  auto first =
      std::lower_bound(ms.begin(), ms.end(), viewFrom_,
                       [](const RecordingMarker& m, std::uint64_t f) { return m.frame < f; });
  // A word shown as the recording ended may lie at its last frame or past it.
  const bool toTheEnd = viewTo_ >= frames_;
  for (auto it = first; it != ms.end() && (it->frame < viewTo_ || toTheEnd); ++it) {
    const auto i = static_cast<std::size_t>(it - ms.begin());
    // The wave takes the selection as a place among the shown markers, not in the whole list, so
    // it is the size before the push.
    if (static_cast<int>(i) == Highlighted()) selected = static_cast<int>(shown.size());
    shown.push_back({std::min(AtOf(it->frame), 1.0), blind_ ? std::string() : it->word});
    shownMarkers_.push_back(i);
  }
  wave->SetMarkers(std::move(shown));
  wave->SetSelected(selected);
  const double rate = std::max(recording_->rate, 1);
  axisFrom->SetText(Clock(static_cast<double>(viewFrom_) / rate, true));
  axisTo->SetText(Clock(static_cast<double>(viewTo_) / rate, true));
}

// The word the playhead is in (within the loop's reach after its marker), else the pick.
int RecordingViewer::Highlighted() const {
  if (!recording_) return -1;
  if (playhead_.GetState() == Playhead::State::Playing) {
    const std::uint64_t at = SourcePosition();
    const auto& ms = recording_->markers;
    auto after =
        std::upper_bound(ms.begin(), ms.end(), at,
                         [](std::uint64_t f, const RecordingMarker& m) { return f < m.frame; });
    if (after != ms.begin()) {
      const auto& m = *std::prev(after);
      // For a word at frame 480000 at 48 kHz, the playhead counts as in it up to frame 576000, or
      // up to the next marker if that comes sooner.
      if (at - m.frame < static_cast<std::uint64_t>(kAroundSeconds * recording_->rate))
        return static_cast<int>(std::prev(after) - ms.begin());
    }
  }
  return selected_;
}

void RecordingViewer::ShowList() {
  if (!recording_) return;
  const auto& ms = recording_->markers;
  const int lit = Highlighted();
  for (int r = 0; r < kListRows; ++r) {
    const int i = listTop_ + r;
    Button& row = *rows[static_cast<std::size_t>(r)];
    // Rows past the last word are hidden, and during a blind review all rows are, so the words
    // cannot be read off the list.
    const bool has = !blind_ && i < static_cast<int>(ms.size());
    row.SetShown(has);
    if (!has) continue;
    const RecordingMarker& m = ms[static_cast<std::size_t>(i)];
    rowTexts[static_cast<std::size_t>(r)]->SetText(
        Clock(static_cast<double>(m.frame) / std::max(recording_->rate, 1), true) + "   " + m.word);
    rowTexts[static_cast<std::size_t>(r)]->SetColor(i == lit ? look.rowLitText : look.rowText);
    row.SetOutline(i == lit ? look.litEdge : look.edge, i == lit ? 4.f : 2.f);
  }
}

void RecordingViewer::ShowLoop() {
  if (!loopSource_) {
    wave->SetLoopSpan(1, 0);
    return;
  }
  // The span is kept in source frames, so its shade is the same played forwards or backwards. In a
  // window of [0, 96000) a loop of [48000, 240000) shades 0.5 to 1.
  wave->SetLoopSpan(std::clamp(AtOf(loopSource_->from), 0.0, 1.0),
                    std::clamp(AtOf(loopSource_->to), 0.0, 1.0));
}

void RecordingViewer::ShowPlayhead() {
  const std::uint64_t at = SourcePosition();
  const bool playing = playhead_.GetState() == Playhead::State::Playing;
  // Playing past the window's edge turns the page.
  if (playing && (at < viewFrom_ || at >= viewTo_)) {
    const double span = static_cast<double>(viewTo_ - viewFrom_);
    // The new page keeps a tenth of the span behind the playhead in the direction it moves: at
    // frame 480000 with a span of 480000 it starts at 432000 forwards and at 48000 backwards.
    SetWindow(filters_.reverse ? static_cast<double>(at) - span * 0.9
                               : static_cast<double>(at) - span * 0.1,
              span);
  }
  const bool stopped = playhead_.GetState() == Playhead::State::Stopped && at == 0;
  wave->SetPlayhead(stopped ? -1 : AtOf(at));
  spectrum->SetPlayhead(stopped ? -1 : AtOf(at));
  const int lit = Highlighted();
  // This runs on each Tick, so markers and list are rebuilt here only when the highlighted word
  // has changed.
  if (lit != lastLit_) {
    lastLit_ = lit;
    ShowMarkers();
    ShowList();
  }
  const double rate = std::max(recording_->rate, 1);
  std::string text = Clock(static_cast<double>(at) / rate, true) + " / " +
                     Clock(static_cast<double>(frames_) / rate, true);
  if (lit >= 0 && playing && !blind_)
    text += "   \"" + recording_->markers[static_cast<std::size_t>(lit)].word + "\"";
  elapsed->SetText(text);
}

void RecordingViewer::ShowTransport() {
  const bool playing = playhead_.GetState() == Playhead::State::Playing;
  SetLegend(*playKey, playing ? "PAUSE" : "PLAY");
  {
    char speed[16];
    // The format drops trailing zeros, giving 0.75X or 1X.
    std::snprintf(speed, sizeof speed, "%gX", filters_.speed);
    SetLegend(*speedKey, speed);
  }
  SetLegend(*humKey, filters_.humHz ? std::to_string(filters_.humHz) + " HZ" : "HUM");
  for (Button* k : {loopKey, reverseKey, voiceKey, humKey, blindKey, speedKey}) {
    const bool on = (k == loopKey && looping_) || (k == reverseKey && filters_.reverse) ||
                    (k == speedKey && filters_.speed != 1) ||
                    (k == voiceKey && filters_.bandPass) || (k == humKey && filters_.humHz) ||
                    (k == blindKey && blind_);
    // Lit like a switch that is on: its face and its edge.
    k->SetOutline(on ? look.litEdge : look.edge, on ? 4.f : 2.f);
    if (auto* label = static_cast<Label*>(k->FindChild(k->Name() + "Label")))
      label->SetColor(on ? look.keyLitText : look.keyText);
  }
}

void RecordingViewer::SetBlind(bool on) {
  blind_ = on;
  blindBox->SetShown(on);
  list->SetShown(!on);
  ShowMarkers();
  ShowList();
  ShowTransport();
}

// The next word's moment, the word hidden.
void RecordingViewer::PlayBlind() {
  const auto& ms = recording_->markers;
  if (blindAt_ >= ms.size()) {
    StopStream();
    playhead_.Stop();
    blindInfo->SetText("All " + std::to_string(ms.size()) + " words marked by " + reviewer->Text() +
                       ". BLIND again to leave.");
    return;
  }
  const FrameSpan around =
      LoopAround(ms[blindAt_].frame, recording_->rate, kAroundSeconds, frames_);
  looping_ = false;
  loopSource_ = around;  // shaded, and played once: the loop ends where the moment does
  // Cleared before StartAt, since PlayFrom would move a start outside an old loop to that loop's
  // beginning. The end of the moment is watched by LateTick through blindStop_.
  playhead_.SetLoop(std::nullopt);
  ShowLoop();
  CentreOn(ms[blindAt_].frame);
  StartAt(ToPlayed(around.from));
  blindStop_ = around.to;
  blindInfo->SetText("Moment " + std::to_string(blindAt_ + 1) + " of " + std::to_string(ms.size()) +
                     ": what did you hear?");
}

std::string RecordingViewer::Summary() const {
  const Recording& r = *recording_;
  const double seconds = r.rate > 0 ? static_cast<double>(frames_) / r.rate : 0;
  return Clock(seconds, false) + "   " + std::to_string(r.markers.size()) +
         (r.markers.size() == 1 ? " word" : " words") + "   ";
}

void RecordingViewer::ShowProgress() {
  // At least 1, so an empty recording does not divide by zero. The scan may have read past this
  // length in a growing file, so its count is capped before the percentage is taken: 30000 of
  // 90000 frames shows 33%.
  const std::uint64_t frames = std::max<std::uint64_t>(recording_->frames, 1);
  // At most 99 while reading: the scan may catch up between the caller's look and this one,
  // and 100 is what tells Tick that the end has been shown.
  const int percent =
      static_cast<int>(std::min<std::uint64_t>(scan_->Overview().Seen(), frames) * 100 / frames);
  const int shown = std::min(percent, 99);
  if (shown == shownPercent_) return;
  shownPercent_ = shown;
  info->SetText(Summary() + "reading the sound " + std::to_string(shown) + "%");
}

void RecordingViewer::LateTick() {
  // A blind moment has no loop in the playhead, so this check ends it in forward play. For a word
  // at frame 480000 at 48 kHz, playback pauses once the source position reaches 576000. The
  // position is the one from the last Update, so the stop comes at the first call after the end
  // was passed.
  if (blind_ && stream_ && SourcePosition() >= blindStop_ && !filters_.reverse) {
    playhead_.Pause();
    StopStream();
    ShowTransport();
  }
}

}  // namespace keldrim
