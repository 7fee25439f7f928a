/*
 * Supplies the web tests with certificates, spoken MP3s and an HTTPS server by running outside
 * programs. Spawn starts a process; RunProcess waits for its end, while TtsTestServer keeps the
 * pid and stops the child in its destructor. The server and this code talk through files in dir_:
 * the port file tells the constructor that the server listens, and the log is read afresh by each
 * query. A failed start leaves its reason in error_ and port_ at 0.
 */
#include "tests/web_audio/tts_server_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace keldrim::test {
namespace {

namespace fs = std::filesystem;

const char* ToolsDir() { return KELDRIM_TTS_TOOLS_DIR; }

// Starts argv with stdout and stderr sent to /dev/null; the pid, or -1.
pid_t Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // The pointers borrow from argv, which must outlive the spawn call and hold at least the program
  // name.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace

int RunProcess(const std::vector<std::string>& argv) {
  pid_t pid = Spawn(argv);
  if (pid < 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit status and gives -1, like one that could not be started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::uint8_t> ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> MakeSpokenMp3(const std::string& word) {
  TempDir dir;
  fs::path text = dir.Path() / "word.txt";
  fs::path wav = dir.Path() / "word.wav";
  fs::path mp3 = dir.Path() / "word.mp3";
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // espeak-ng reads it.
  std::ofstream(text) << word;
  if (RunProcess({"espeak-ng", "-w", wav.string(), "-f", text.string()}) != 0) return {};
  if (RunProcess({"lame", "--quiet", wav.string(), mp3.string()}) != 0) return {};
  return ReadFileBytes(mp3);
}

bool MakeTestCertificates(const fs::path& dir) {
  return RunProcess({"bash", std::string(ToolsDir()) + "/make_test_certs.sh", dir.string()}) == 0;
}

TtsTestServer::TtsTestServer(std::string mode) {
  if (dir_.Path().empty()) {
    error_ = "no temp dir";
    return;
  }
  if (!MakeTestCertificates(dir_.Path())) {
    error_ = "making the test certificates failed";
    return;
  }
  fs::path work = dir_.Path() / "work";
  fs::create_directory(work);
  fs::path portFile = dir_.Path() / "port";
  pid_ =
      Spawn({KELDRIM_PYTHON, std::string(ToolsDir()) + "/tts_test_server.py", "--cert",
             (dir_.Path() / "server.pem").string(), "--key", (dir_.Path() / "server.key").string(),
             "--port-file", portFile.string(), "--log", (dir_.Path() / "requests.log").string(),
             "--work-dir", work.string(), "--mode", mode});
  if (pid_ < 0) {
    error_ = "could not start the server";
    return;
  }
  // Python takes a moment to start; the port file appears once it listens.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs. Once it returns the pid, the child is
    // reaped and the number may be reused, so pid_ is cleared to keep the destructor from
    // signalling it.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "the server exited at start";
      return;
    }
    std::ifstream in(portFile);
    int port = 0;
    // A missing or empty file fails the read and is tried again after 10 ms.
    if (in >> port && port > 0) {
      port_ = port;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // pid_ stays set, so the destructor still stops the child.
  error_ = "the server did not report its port";
}

TtsTestServer::~TtsTestServer() {
  // The guard matters: kill with pid -1 would signal every process the user may signal.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Waiting here means the child is gone before dir_ is destroyed, as members go after this
    // body.
    waitpid(pid_, &status, 0);
  }
}

std::string TtsTestServer::SpeechUrl(const std::string& word, const std::string& extraQuery) const {
  // The word is inserted as it is, so the caller must escape what a URL cannot hold.
  return Origin() + "/translate_tts?ie=UTF-8&client=tw-ob&tl=en&q=" + word + extraQuery;
}

std::vector<std::string> TtsTestServer::LogLines() const {
  std::ifstream in(dir_.Path() / "requests.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> TtsTestServer::RequestLines() const {
  std::vector<std::string> lines;
  for (const std::string& line : LogLines()) {
    auto space = line.find(' ');
    lines.push_back(space == std::string::npos ? line : line.substr(space + 1));
  }
  return lines;
}

std::size_t TtsTestServer::ConnectionsUsed() const {
  std::set<std::string> ids;
  // Lines "conn=1 ...", "conn=1 ..." and "conn=2 ..." leave two ids in the set.
  for (const std::string& line : LogLines()) ids.insert(line.substr(0, line.find(' ')));
  return ids.size();
}

}  // namespace keldrim::test
