#pragma once
// Test helpers for the web and audio backends: temporary folders, spoken MP3s made with
// espeak-ng and lame, and the HTTPS text-to-speech test server run as a child process with
// a certificate authority made for the test.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/temp_dir.h"

namespace keldrim::test {

// Runs argv[0] (looked up in PATH) with output discarded; its exit status, -1 if it failed.
int RunProcess(const std::vector<std::string>& argv);

// MP3 bytes of `word` spoken by espeak-ng and encoded by lame; empty when that fails.
std::vector<std::uint8_t> MakeSpokenMp3(const std::string& word);

// Makes ca.pem, ca.key, server.pem, server.key for 127.0.0.1 in `dir`.
bool MakeTestCertificates(const std::filesystem::path& dir);

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

// The test server on 127.0.0.1, on a port of its own. Modes and query parameters are
// those of tools/tts_test_server/tts_test_server.py.
class TtsTestServer {
 public:
  explicit TtsTestServer(std::string mode = "ok");
  ~TtsTestServer();  // stops the server
  TtsTestServer(const TtsTestServer&) = delete;
  TtsTestServer& operator=(const TtsTestServer&) = delete;

  bool Running() const { return port_ != 0; }
  const std::string& StartError() const { return error_; }
  int Port() const { return port_; }
  std::string CaFile() const { return (dir_.Path() / "ca.pem").string(); }
  std::string Origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
  // The speech URL for `word`, as the receiver builds it, plus `extraQuery` ("&mode=404").
  std::string SpeechUrl(const std::string& word, const std::string& extraQuery = "") const;
  // Lines "conn=N <request line>" logged so far.
  std::vector<std::string> LogLines() const;
  // The request lines alone, in arrival order.
  std::vector<std::string> RequestLines() const;
  // Distinct TCP connections that carried a request.
  std::size_t ConnectionsUsed() const;

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string error_;
};

}  // namespace keldrim::test
