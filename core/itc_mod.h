#pragma once
// The receiver: power, word cycles, scan lamps, history, sessions and speech.
// The method bodies are split by concern across core/*.cpp.
#include <string>
#include <string_view>
#include <vector>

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
#include "platform/runtime/component.h"
#include "platform/services/journal.h"

namespace keldrim {

class AdService;

// The store key of the history text, the one value that outlives a launch.
inline constexpr std::string_view kHistoryStoreKey = "All_History";

class ITCmod : public Component {
 public:
  ITCmod();

  // Fields, in the receiver's declaration order; the scene wires every pointer.
  bool showAds = true;
  Element* adObj = nullptr;
  int delayMax = 100;
  Element* onText = nullptr;
  std::string sessionName;
  // The target words for the next power-on (vocabulary spelling, one a line); carried in
  // its journal record.
  std::string targetWords;
  Label* sessionTextscreen = nullptr;
  Label* sText = nullptr;
  TextInput* sessionText = nullptr;
  Element* sessionMenu = nullptr;
  Element* startBtn = nullptr;
  Element* offBtn = nullptr;
  Element* onLight = nullptr;
  Element* offLight = nullptr;
  Button* start = nullptr;
  Button* stop = nullptr;
  Label* ITC1 = nullptr;
  Label* ITC2 = nullptr;
  Label* ITC3 = nullptr;
  bool isStarted = false;
  bool getITC = false;
  bool setIsRunning = false;
  Element* turningOffText = nullptr;
  std::string w1, w2, w3, w4, w5;
  int i1 = 0;
  float ITCdelay = 0;
  Element* off = nullptr;
  Element* on = nullptr;
  Element* off2 = nullptr;
  Element* on2 = nullptr;
  Element* off3 = nullptr;
  Element* on3 = nullptr;
  Element* off4 = nullptr;
  Element* on4 = nullptr;
  bool turningOff = false;
  std::vector<std::string> history;
  // The records of `history`, typed, each appended with its entry; readers follow it with a
  // cursor. The scene sets its seed.
  Journal journal;
  Label* historyText = nullptr;
  int historyCount = 0;
  ScrollBar* scrollBar = nullptr;
  std::string currentWord;
  std::string result;
  std::string url;
  bool justStarted = true;
  Element* turningBtn = nullptr;
  Element* turningLight = nullptr;
  AnimationPlayer* Hplate = nullptr;
  AnimationPlayer* Iplate = nullptr;
  AnimationPlayer* Splate = nullptr;
  AnimationPlayer* Scanning = nullptr;
  float timer = 0;
  bool timeStarted = false;
  float seconds = 0;
  float minutes = 0;
  Label* timerText = nullptr;
  FillImage* sensitivityFill = nullptr;
  float sensitivity = 0;
  FillImage* volumeFill = nullptr;
  AudioSource* _as = nullptr;
  AudioSource* _as2 = nullptr;
  AudioSource* _as3 = nullptr;
  AudioSource* _as4 = nullptr;
  AudioMixer* _am = nullptr;
  Label* scanningText = nullptr;
  FillImage* echoFill = nullptr;
  EchoFilter* echoFilter = nullptr;
  Dropdown* _sessionDrop = nullptr;
  Label* locationInput = nullptr;
  Label* locationText = nullptr;
  bool locationUp = false;
  Element* locationMenu = nullptr;
  Element* clearMenu = nullptr;
  bool clearUp = false;
  Element* blackL = nullptr;
  Element* blueL = nullptr;
  Element* redL = nullptr;
  Element* greenL = nullptr;
  Element* yellowL = nullptr;
  bool gotWord = false;
  bool isScan = false;
  bool newScan = false;
  Element* versionText = nullptr;
  bool ttsEnabled = true;
  Element* ttsBtn = nullptr;
  Element* ttsBtnOff = nullptr;
  Label* ttsText = nullptr;
  Element* sessionBtn = nullptr;
  Element* sessionBtnOff = nullptr;
  Element* sessionBtns = nullptr;
  std::vector<std::string> words1;

  // Build setting: host of the text-to-speech endpoint ("host" or "host:port").
  std::string ttsHost;
  // How long a word waits for its speech, in real seconds; a request still unanswered
  // then is given up, and the word goes unspoken.
  double ttsTimeoutSeconds = 8;
  // The latest speech request was given up for want of an answer; cleared when a later
  // one completes (the web client then knows how the link did).
  bool ttsTimedOut = false;

  // Device controller (device_controller.cpp)
  void OnSceneStart() override;
  void ClickedStart();
  Sequence TurningOn();
  Sequence TurnOff();
  void Tick() override;
  // Ending the app while on or turning off completes the power-off first.
  void OnQuit() override;

  // Word cycle (word_cycle.cpp)
  Sequence GetWords();
  void SetWords();

  // Session log (session_log.cpp)
  void AddText();
  void SaveSession();
  void LoadSession();
  void ClickedClear();
  void ClearHistory();

  // Scan indicator (scan_indicator.cpp)
  Sequence BeginScan();
  Sequence Scan();

  // Session and location setup (session_setup.cpp)
  void NewSession();
  void SetSession();
  void HideSession();
  void NewLocation();
  void SetLocation();
  void HideLocation();

  // Speech (speech.cpp)
  Sequence GetTTS();
  void ClickedTTS();
  Sequence TTSShow();

 private:
  // Pair n (1..4) lit: its `on` element shown and its `off` element hidden.
  void SetPair(int n, bool lit);
  // The power-off completion: the power-off record, the save and the off state.
  void CompletePowerOff();
  // The ad service on `adObj` at this moment; null (warned once) when there is none.
  AdService* Ads();
  // The candidate at a drawn index; a scene-supplied list may be shorter than the draw.
  const std::string& WordAt(int index);
  // Appends a record to `history` (its text) and to `journal` (its fields), stamped with
  // this frame; AddText shows it.
  void Note(JournalRecord record);
  // Local date and time for records, each reading the clock afresh.
  std::string DateNow();
  std::string TimeNow();

  bool adsWarned_ = false;
  bool decoderWarned_ = false;
  bool wordsWarned_ = false;
};

// Each candidate word is drawn uniformly from the first kWordDrawRange entries of words1.
inline constexpr int kWordDrawRange = 1444;

// The receiver's own vocabulary, in index order (vocabulary.cpp).
const std::vector<std::string>& Vocabulary();
// The speech request for a word, and the encoding of the word in it (speech.cpp).
std::string EncodeTtsWord(const std::string& word);
std::string TtsUrl(const std::string& host, const std::string& encodedWord);

}  // namespace keldrim
