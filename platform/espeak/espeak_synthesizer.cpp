/*
 * Speaks text into PCM on one detached worker thread that all synthesisers in the process share.
 * Synthesize queues a job and returns its id at once; the worker takes jobs in order, speaks each
 * with the lock released and files the result under the synthesiser that asked, where TakeFinished
 * collects it. One mutex guards the queue, the results, the id counter and the started flag.
 * Errors come back the same way, as results with their error text set.
 */
#include "platform/espeak/espeak_synthesizer.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace keldrim {
namespace {

// Holds copies of the text and settings, so it stays valid after its synthesiser is destroyed. The
// owner pointer serves only as a key and is never dereferenced here.
struct Job {
  const EspeakSynthesizer* owner = nullptr;
  std::uint64_t id = 0;
  std::string text;
  EspeakSettings settings;
};

// What the library's callback fills during one espeak_Synth call.
struct Collector {
  // Points at the result's own buffer, so the callback appends straight into it.
  std::vector<std::int16_t>* samples;
  // Counts samples for the whole text, not for one callback.
  std::size_t limit;
  bool cut = false;
};

int OnSamples(short* wav, int count, espeak_EVENT* events) {
  // Every event carries the user data of the running synthesis: its collector.
  auto* c = events ? static_cast<Collector*>(events->user_data) : nullptr;
  if (!c || !wav || count <= 0) return 0;
  // The inner min keeps the unsigned subtraction from wrapping. With a limit of 441000, 440900
  // samples held and 512 arriving, room is 100: 100 are kept, 412 dropped and the text is marked
  // cut.
  std::size_t room = c->limit - std::min(c->limit, c->samples->size());
  std::size_t take = std::min(room, static_cast<std::size_t>(count));
  c->samples->insert(c->samples->end(), wav, wav + take);
  if (take < static_cast<std::size_t>(count)) {
    c->cut = true;
    return 1;  // stops the synthesis
  }
  return 0;
}

// The one owner of the library in the process. Made on first use and never destroyed:
// its thread waits for work until the process ends.
class Engine {
 public:
  static Engine& Get() {
    static Engine* engine = new Engine;
    return *engine;
  }

  void Start() {
    std::lock_guard lock(mutex_);
    StartLocked();
  }
  // Starts the thread if needed, so calling Start first is optional.
  std::uint64_t Queue(const EspeakSynthesizer* owner, std::string text, const EspeakSettings& s) {
    std::uint64_t id;
    {
      std::lock_guard lock(mutex_);
      StartLocked();
      id = nextId_++;
      queue_.push_back({owner, id, std::move(text), s});
      // Run drops results whose owner has no entry here, so the entry must exist before the job
      // can finish. Results already waiting in it are left alone.
      finished_.try_emplace(owner);
    }
    wake_.notify_one();
    return id;
  }
  // Reaches only jobs still queued; one the worker has already taken is spoken to the end and its
  // result delivered.
  void Cancel(const EspeakSynthesizer* owner, std::uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(queue_, [&](const Job& j) { return j.owner == owner && j.id == id; });
  }
  // Never waits: when the thread holds the lock for its brief hand-over, the next
  // frame's call takes the result.
  std::vector<SynthesizedSpeech> Take(const EspeakSynthesizer* owner) {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return {};
    auto it = finished_.find(owner);
    // The exchange empties the list but keeps the entry, so later results still have a place to
    // go.
    return it == finished_.end() ? std::vector<SynthesizedSpeech>{} : std::exchange(it->second, {});
  }
  void Forget(const EspeakSynthesizer* owner) {
    std::lock_guard lock(mutex_);
    std::erase_if(queue_, [&](const Job& j) { return j.owner == owner; });
    finished_.erase(owner);
  }

 private:
  // The caller must hold mutex_, which is not recursive.
  void StartLocked() {
    if (started_) return;
    started_ = true;
    std::thread([this] { Run(); }).detach();
  }

  void Run() {
    std::string startError;
    // Runs before the lock is taken, so callers can queue texts meanwhile. In synchronous mode
    // espeak_Synth returns only after the callback has received all the samples, which lets Speak
    // keep its collector on the stack.
    int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) {
      startError = "espeak-ng did not start (its voice data may be missing); no speech";
    } else {
      espeak_SetSynthCallback(OnSamples);
    }
    std::string voice;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return !queue_.empty(); });
      Job job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      SynthesizedSpeech speech;
      speech.id = job.id;
      // After a failed start the loop keeps running, so each text still gets an answer.
      if (!startError.empty()) {
        speech.error = startError;
      } else if (job.settings.voice != voice &&
                 espeak_SetVoiceByName(job.settings.voice.c_str()) != EE_OK) {
        speech.error = "espeak-ng has no voice '" + job.settings.voice + "'";
      } else {
        voice = job.settings.voice;
        Speak(job, rate, speech);
      }
      lock.lock();
      // The owner may have gone while this text was spoken.
      if (auto it = finished_.find(job.owner); it != finished_.end())
        it->second.push_back(std::move(speech));
    }
  }

  static void Speak(const Job& job, int rate, SynthesizedSpeech& out) {
    out.rate = rate;
    Collector collector{&out.samples, static_cast<std::size_t>(job.settings.maxSeconds * rate)};
    // The size includes the terminating NUL.
    espeak_ERROR rc = espeak_Synth(job.text.c_str(), job.text.size() + 1, 0, POS_CHARACTER, 0,
                                   espeakCHARS_UTF8, nullptr, &collector);
    if (rc != EE_OK) {
      out.error = "espeak-ng could not speak '" + job.text + "'";
      out.samples.clear();
      return;
    }
    out.cut = collector.cut;
    // Leading silence only delays the word.
    auto first =
        std::find_if(out.samples.begin(), out.samples.end(), [](std::int16_t s) { return s != 0; });
    // If every sample is zero this empties the buffer, and the result still counts as ok. The
    // limit was applied before this trim, so leading silence uses up part of it.
    out.samples.erase(out.samples.begin(), first);
    out.ok = true;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::map<const EspeakSynthesizer*, std::vector<SynthesizedSpeech>> finished_;  // by live owner
  // Shared by all owners, so no two synthesisers get the same id.
  std::uint64_t nextId_ = 1;
  bool started_ = false;
};

}  // namespace

EspeakSynthesizer::EspeakSynthesizer(EspeakSettings settings) : settings_(std::move(settings)) {}

EspeakSynthesizer::~EspeakSynthesizer() { Engine::Get().Forget(this); }

void EspeakSynthesizer::Prepare() { Engine::Get().Start(); }

std::uint64_t EspeakSynthesizer::Synthesize(std::string text) {
  return Engine::Get().Queue(this, std::move(text), settings_);
}

void EspeakSynthesizer::Cancel(std::uint64_t id) { Engine::Get().Cancel(this, id); }

std::vector<SynthesizedSpeech> EspeakSynthesizer::TakeFinished() {
  return Engine::Get().Take(this);
}

}  // namespace keldrim
