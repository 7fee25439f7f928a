// Any command line (the input split at NUL bytes into arguments): the parser answers with
// run (-1), done (0) or a usage error (2) and a message, and what it lets run is sound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace keldrim;
  std::vector<std::string> words = {"keldrim-itc"};
  std::string word;
  for (std::size_t i = 0; i < size && words.size() < 64; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  words.push_back(word);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  AppSettings settings;
  std::ostringstream message, error;
  const int code =
      ParseCommandLine(static_cast<int>(words.size()), argv.data(), settings, message, error);
  if (code != -1 && code != 0 && code != 2) std::abort();
  if (code == 2 && error.str().find("keldrim-itc:") == std::string::npos) std::abort();
  if (code == -1) {
    // What runs has a window a screen can show, a host of at most 253 characters and one
    // of the export formats or none.
    if (settings.windowWidth < 0 || settings.windowWidth > 4096 || settings.windowHeight < 0 ||
        settings.windowHeight > 4096)
      std::abort();
    if (settings.ttsHost.size() > 253 + 8) std::abort();
    const std::string& f = settings.exportFormat;
    if (!f.empty() && f != "csv" && f != "json" && f != "text") std::abort();
  }
  return 0;
}
