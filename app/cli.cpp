/*
 * Builds the program's settings from the command line. Defaults are loaded first, options are
 * bound to settings fields or to local variables, and then the parser runs; values that need
 * converting or depend on another option are settled after it. The result is -1 when the program
 * should go on, 0 after help or version text, and 2 for a usage error. The check functions share
 * one convention: an empty string accepts the value, anything else is the message to show.
 */
#include "app/cli.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace keldrim {
namespace {

constexpr int kUsageError = 2;
// The largest window side taken: a 4096x4096 canvas already needs 64 MB per frame buffer.
constexpr int kMaxWindowSide = 4096;

}  // namespace

// "WxH" with both sides within what a window can be.
std::string CheckWindowSize(const std::string& value, int* w, int* h) {
  // Splits at the first x, so in "450x800x2" the height part is "800x2" and fails the digit test.
  std::size_t x = value.find_first_of("xX");
  auto number = [](const std::string& s, int& out) {
    // Five digits at most keep std::stoi from overflowing, and allowing digits only rules out
    // signs and spaces.
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos)
      return false;
    out = std::stoi(s);
    return true;
  };
  int width = 0, height = 0;
  if (x == std::string::npos || !number(value.substr(0, x), width) ||
      !number(value.substr(x + 1), height))
    return "expected WIDTHxHEIGHT in pixels, e.g. 450x800";
  if (width < 90 || height < 160 || width > kMaxWindowSide || height > kMaxWindowSide)
    return "window sides must be between 90x160 and " + std::to_string(kMaxWindowSide) + "x" +
           std::to_string(kMaxWindowSide);
  // The sides are written only once both have passed. Null pointers make this a pure check, which
  // is how the --window validator uses it.
  if (w) *w = width;
  if (h) *h = height;
  return {};
}

namespace {

// DNS limits: a name of at most 253 characters in labels of 1 to 63.
constexpr std::size_t kMaxHostName = 253;
constexpr std::size_t kMaxLabel = 63;

// A value as an error message quotes it: a long one is cut.
std::string Quoted(const std::string& value) {
  constexpr std::size_t kShown = 64;
  return value.size() <= kShown ? value : value.substr(0, kShown) + "...";
}

// Empty when every dot-separated label of `host` is 1 to 63 characters, neither starting
// nor ending with '-'.
std::string CheckLabels(const std::string& host) {
  // Walks from dot to dot. A leading dot, a trailing dot and two dots in a row each produce an
  // empty label and are refused, so "example.com." does not pass.
  std::size_t start = 0;
  while (true) {
    std::size_t dot = host.find('.', start);
    std::size_t end = dot == std::string::npos ? host.size() : dot;
    std::string label = host.substr(start, end - start);
    if (label.empty()) return "empty label in the host name: " + Quoted(host);
    if (label.size() > kMaxLabel)
      return "a label of the host name is over 63 characters: " + Quoted(host);
    if (label.front() == '-' || label.back() == '-') return "not a host name: " + Quoted(host);
    if (dot == std::string::npos) return {};
    start = dot + 1;
  }
}

// A host name or IPv4 address, or a bracketed IPv6 address, with an optional :port.
std::string CheckHost(const std::string& value) {
  // The longest form: a bracketed name of 253 characters and ":65535".
  if (value.size() > kMaxHostName + 8) return "host name too long: " + Quoted(value);
  std::string host = value, port;
  // Brackets keep the colons of an IPv6 address apart from the one before the port: "[::1]:8080"
  // gives host "::1" and port "8080".
  if (!host.empty() && host.front() == '[') {
    std::size_t close = host.find(']');
    if (close == std::string::npos) return "unclosed '[' in the host";
    std::string rest = host.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return "expected HOST[:PORT]";
    if (!rest.empty()) port = rest.substr(1);
    host = host.substr(1, close - 1);
    // An IPv6 address in text form has at most 45 characters, reached when its tail is written as
    // IPv4.
    if (host.empty() || host.size() > 45 ||
        host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
      return "not an IPv6 address: " + Quoted(host);
  } else {
    // An IPv6 address without brackets fails from here on: "fe80::1" splits into "fe80" and ":1",
    // and the latter is not a port.
    std::size_t colon = host.find(':');
    if (colon != std::string::npos) {
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
      if (port.empty()) return "empty port";
    }
    if (host.empty()) return "empty host";
    if (host.size() > kMaxHostName) return "host name over 253 characters: " + Quoted(host);
    if (host.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") !=
        std::string::npos)
      return "not a host name: " + Quoted(host);
    if (std::string labels = CheckLabels(host); !labels.empty()) return labels;
  }
  if (!port.empty()) {
    // The length limit keeps std::stoi in range; the test below then refuses values such as 0 and
    // 65536.
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
      return "not a port: " + Quoted(port);
    int p = std::stoi(port);
    if (p < 1 || p > 65535) return "port out of range: " + port;
  }
  return {};
}

// Checks length and characters only; whether such a culture exists is not decided here.
std::string CheckCulture(const std::string& value) {
  if (value.empty() || value.size() > 64 ||
      value.find_first_not_of(
          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.@") !=
          std::string::npos)
    return "not a culture name (e.g. en_US, de-DE): " + value;
  return {};
}

// A finite number at least `low` (above it when `strict`); finite also as a 32-bit float
// when `asFloat` (1e39 would become infinite there).
CLI::Validator NumberAtLeast(double low, bool strict, bool asFloat = false) {
  return CLI::Validator(
      [low, strict, asFloat](const std::string& value) -> std::string {
        double d = 0;
        try {
          std::size_t used = 0;
          // stod stops at the first character it cannot use, so the count is compared with the
          // length: "1.5x" uses 3 of 4 characters and is refused. Text without a number, or one
          // beyond a double such as 1e999, throws instead.
          d = std::stod(value, &used);
          if (used != value.size()) return "not a number: " + value;
        } catch (const std::exception&) {
          return "not a number: " + value;
        }
        // stod accepts "inf" and "nan", so both have to be refused here.
        if (!std::isfinite(d)) return "not a finite number: " + value;
        if (asFloat && std::fabs(d) > std::numeric_limits<float>::max())
          return "too large: " + value;
        if (strict ? !(d > low) : !(d >= low))
          return std::string("must be ") + (strict ? "above " : "at least ") +
                 std::to_string(static_cast<int>(low)) + ": " + value;
        return {};
      },
      "");
}

std::string CheckSeed(const std::string& value) {
  // The largest 64-bit value has 20 digits. Signs must be refused here because stoull accepts "-1"
  // and wraps it to a huge number; a 20-digit value that is still too large makes stoull throw
  // below.
  if (value.empty() || value.size() > 20 ||
      value.find_first_not_of("0123456789") != std::string::npos)
    return "expected a whole number from 0 to 18446744073709551615: " + value;
  try {
    (void)std::stoull(value);
  } catch (const std::exception&) {
    return "out of range: " + value;
  }
  return {};
}

// Help lines as the man page writes them: an option's value names and nothing of the
// parser's own notation (defaults in braces, "x 2" for two values).
class HelpFormatter final : public CLI::Formatter {
 public:
  std::string make_option_name(const CLI::Option* opt, bool positional) const override {
    std::string name = CLI::Formatter::make_option_name(opt, positional);
    // "--ads,--no-ads{false}": the value a flag stands for.
    for (std::size_t open; (open = name.find('{')) != std::string::npos;) {
      // With no closing brace, the rest of the name is dropped, so the loop ends in either case.
      const std::size_t close = name.find('}', open);
      name.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
    }
    return name;
  }
  std::string make_option_opts(const CLI::Option* opt) const override {
    const std::string type = opt->get_type_name();
    // Flags have no type name and get nothing after their name.
    return type.empty() ? std::string() : " " + type;
  }
};

// The parser's message for a wrong number of values ("At least 2 required but received
// 1") said in the option's own terms.
std::string CountMessage(const CLI::App& app, const CLI::ArgumentMismatch& e) {
  // The text before the first colon is taken as the option's name. For --export the result is
  // "--export takes FORMAT FILE (2 values)"; when no option with a type name matches, the parser's
  // own text is returned.
  const std::string what = e.what();
  const std::string name = what.substr(0, what.find(':'));
  for (const CLI::Option* opt : app.get_options()) {
    if (opt->get_name() != name || opt->get_type_name().empty()) continue;
    return name + " takes " + opt->get_type_name() + " (" +
           std::to_string(opt->get_expected_min()) +
           (opt->get_expected_min() == 1 ? " value)" : " values)");
  }
  return what;
}

}  // namespace

int ParseCommandLine(int argc, char** argv, AppSettings& out) {
  return ParseCommandLine(argc, argv, out, std::cout, std::cerr);
}

int ParseCommandLine(int argc, char** argv, AppSettings& out, std::ostream& message,
                     std::ostream& error) {
  // Must come before the options are declared: some help texts quote these defaults, and options
  // not given leave them standing. Whatever the caller had in out is lost.
  out = DefaultSettings();
  CLI::App app("KELDRIM ITC: an ITC receiver panel.", "keldrim-itc");
  app.formatter(std::make_shared<HelpFormatter>());
  app.set_version_flag("--version", AppVersion());
  // Seed and window are received as text, checked by their validators and converted only after
  // parsing.
  std::string seed;
  std::string window;

  app.add_option("--data-dir", out.dataDir,
                 "Folder of the history store (default: the user's data folder)")
      ->type_name("DIR");
  // The validators get an empty description because the parser would otherwise append it to the
  // value name in the help.
  app.add_option("--culture", out.culture, "Culture for dates, times and numbers, e.g. en_US")
      ->type_name("NAME")
      ->check(CLI::Validator(CheckCulture, ""));
  auto* seedOpt = app.add_option("--seed", seed, "Seed of the random source (default: random)")
                      ->type_name("N")
                      ->check(CLI::Validator(CheckSeed, ""));
  // Zero is allowed, and the value must also fit a 32-bit float.
  app.add_option("--time-scale", out.timeScale, "Speed of scaled time (0 pauses)")
      ->type_name("X")
      ->check(NumberAtLeast(0, false, true));
  app.add_option("--screenshot", out.screenshot, "Write a PNG of the last frame at exit")
      ->type_name("FILE");
  // Strict, so zero seconds is refused.
  app.add_option("--quit-after", out.quitAfter, "Quit after this many real seconds")
      ->type_name("SECONDS")
      ->check(NumberAtLeast(0, true));
  // The exclamation mark makes --no-ads store false in the same field that --ads sets to true.
  app.add_flag("--ads,!--no-ads", out.showAds,
               std::string("Run the advertising variant (or not); default: ") +
                   (out.showAds ? "on" : "off"));
  app.add_option("--url", out.linkUrl, "Address the link keys open (default: the help page)")
      ->type_name("URL");
  app.add_flag("--verbose", out.verbose,
               "Show the debug log on the terminal too (it always goes to keldrim-itc.log in "
               "the data folder; warnings always show)");
  app.add_option("--tts-host", out.ttsHost,
                 "Host of the text-to-speech endpoint (default: " + out.ttsHost + ")")
      ->type_name("HOST[:PORT]")
      ->check(CLI::Validator(CheckHost, ""));
  app.add_option("--ca-file", out.caFile, "Trust only the certificates in this PEM file")
      ->type_name("FILE")
      ->check(CLI::Validator(
          [](const std::string& v) -> std::string {
            // With an error code the test does not throw; a path that cannot be examined is
            // reported as no such file.
            std::error_code ec;
            if (!std::filesystem::is_regular_file(v, ec)) return "no such file: " + v;
            return {};
          },
          ""));
  std::string voice;
  auto* voiceOpt =
      app.add_option("--voice", voice, "Speech from the online endpoint or made on the device")
          ->type_name("online|device")
          ->check(CLI::Validator(
              [](const std::string& v) -> std::string {
                return ParseVoice(v) ? "" : "expected online or device: " + v;
              },
              ""));
  // Kept local because the settings have only a night field; it is applied after parsing, so the
  // order of --day and --night does not matter.
  bool day = false;
  auto* nightOpt = app.add_flag("--night", out.night, "The panel in dim red on black");
  auto* dayOpt = app.add_flag("--day", day, "The panel in its day colours (wins over --night)");
  auto* windowOpt =
      app.add_option("--window", window, "Window size in pixels")
          ->type_name("WxH")
          ->check(CLI::Validator(
              [](const std::string& v) { return CheckWindowSize(v, nullptr, nullptr); }, ""));

  // Takes exactly two values. The format check is limited to index 0, since otherwise the file
  // name would be tested as a format too.
  std::vector<std::string> exportArgs;
  app.add_option("--export", exportArgs,
                 "Write the session archive as csv, json or text to FILE ('-': standard "
                 "output), or an on-period as a session package (zip), and exit")
      ->type_name("FORMAT FILE")
      ->expected(2)
      ->check(CLI::Validator(
                  [](const std::string& v) -> std::string {
                    if (v == "csv" || v == "json" || v == "text" || v == "package") return {};
                    return "unknown format " + v + " (expected csv, json, text or package)";
                  },
                  "")
                  .application_index(0));

  // This zero never reaches the settings: the value is copied only when --period was given.
  std::int64_t period = 0;
  auto* periodOpt =
      app.add_option("--period", period,
                     "With --export package: the on-period to package (default: "
                     "the newest with a power-on)")
          ->type_name("N")
          ->check(CLI::Validator(
              [](const std::string& v) -> std::string {
                // PositiveNumber returns its own message on failure, which is swapped for this
                // wording.
                return CLI::PositiveNumber(v).empty() ? "" : "expected a positive number: " + v;
              },
              ""));
  app.add_option("--verify", out.verifyFile,
                 "Check a session package and exit: 0 when it holds, 1 naming what does not")
      ->type_name("FILE");

  // The parser reports help and version requests as exceptions too. They and ArgumentMismatch
  // derive from ParseError, so that handler has to stay last or it would treat --help as an error.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    message << app.help();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    message << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::CallForVersion&) {
    message << "keldrim-itc " << AppVersion() << "\n";
    return 0;
  } catch (const CLI::ArgumentMismatch& e) {
    error << "keldrim-itc: " << CountMessage(app, e) << "\nRun with --help for the options.\n";
    return kUsageError;
  } catch (const CLI::ParseError& e) {
    error << "keldrim-itc: " << e.what() << "\nRun with --help for the options.\n";
    return kUsageError;
  }
  // Must run before the --period test, which reads exportFormat.
  if (exportArgs.size() == 2) {
    out.exportFormat = exportArgs[0];
    out.exportFile = exportArgs[1];
  }
  if (*periodOpt) {
    // An error returned here leaves out partly filled, so callers should use it only after a
    // result of -1.
    if (out.exportFormat != "package") {
      error << "keldrim-itc: --period goes with --export package\n";
      return kUsageError;
    }
    out.exportPeriod = period;
  }
  // Cannot throw, as CheckSeed has already converted the same text once.
  if (*seedOpt) out.seed = std::stoull(seed);
  // The validator has accepted this text, so the second call serves only to store the two sides.
  if (!window.empty()) CheckWindowSize(window, &out.windowWidth, &out.windowHeight);
  // The validator let through only names ParseVoice knows, so the dereference has a value.
  if (*voiceOpt) out.voice = *ParseVoice(voice);
  if (day) out.night = false;
  // In order: voice, day or night, window. Counting occurrences tells a value the user typed from
  // an equal default, and --day alone counts as a choice about night.
  out.givenOnCommandLine = {voiceOpt->count() > 0, nightOpt->count() + dayOpt->count() > 0,
                            windowOpt->count() > 0};
  return -1;
}

}  // namespace keldrim
