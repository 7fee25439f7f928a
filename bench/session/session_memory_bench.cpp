// Memory and CPU of a whole session of the real app under an X server, against the bare
// SDL2 + SDL_ttf window (bench/startup/bare_window.cpp) sampled the same way:
// the loading screen, the session panel closed, power on, words spoken over loopback
// HTTPS (the speech test server), power off, quit. Clicks go in through xdotool.
//
//   session_memory_bench [WORDS [SECONDS [TIME_SCALE]]]
//       default 8 words, at most 90 s on, time scale 10; needs DISPLAY (xvfb-run -a)
//
// The app's own last log line counts the audio buffers it handed to the device, those its
// callback took longer than a buffer for ("slow") and those that came more than two buffers
// after the one before ("late": the OS or the driver); either is an underrun on a sound card.
//
// The bare window runs three times: still, with a silent audio device, and with that
// device and one lamp blinking at the panel's repaint rate.
//
// Prints peak RSS (the kernel's high-water mark) and peak PSS (sampled every 50 ms from
// smaps_rollup) of the app and the bare window, and the CPU share of each thread (main,
// SDL's audio thread, the rest) of the app while the receiver is on, of the bare window,
// and of the bare window with an audio device of the app's format that plays silence
// (--audio): the audio thread's own cost. Before power-on, the app at rest with the
// receiver off against the bare window still, and the X server's CPU beside each.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/launched_process.h"
#include "tests/web_audio/tts_server_fixture.h"

namespace {

using keldrim::bench::LaunchedProcess;
using Clock = std::chrono::steady_clock;

// Window points of the session panel's close button and of the power button in the
// 450x800 window.
constexpr int kCloseSession[2] = {389, 231};
constexpr int kPower[2] = {225, 690};

bool Click(const int at[2]) {
  return keldrim::test::RunProcess({"xdotool", "search", "--sync", "--name", "KELDRIM ITC",
                                    "mousemove", "--window", "%1", std::to_string(at[0]),
                                    std::to_string(at[1]), "click", "1"}) == 0;
}

// How long the bare window's CPU is sampled, after its audio has started.
constexpr double kBareSeconds = 20;
constexpr int kBlinkHz = 14;
// How long the app's CPU is sampled at rest, the receiver off.
constexpr double kIdleSeconds = 20;

// The X server of $DISPLAY (an Xvfb or Xorg started with that display), or -1.
pid_t XServerPid() {
  const char* display = std::getenv("DISPLAY");
  if (!display) return -1;
  const std::string wanted = std::string(display).substr(0, std::string(display).find('.'));
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline");
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (std::size_t at = 0; at < cmdline.size();) {
      const std::size_t end = cmdline.find('\0', at);
      args.push_back(cmdline.substr(at, end - at));
      at = end == std::string::npos ? cmdline.size() : end + 1;
    }
    if (args.empty()) continue;
    const std::string program = std::filesystem::path(args[0]).filename().string();
    if (program != "Xvfb" && program != "Xorg") continue;
    if (std::find(args.begin(), args.end(), wanted) != args.end()) return std::stoi(name);
  }
  return -1;
}

double XServerCpu(pid_t x) { return x > 0 ? keldrim::bench::ReadCpuSeconds(x) : 0; }

struct Bare {
  keldrim::bench::ThreadCpu cpu;
  double xCpu = 0;  // the X server's CPU seconds over the same span
  double seconds = 0;
  double maxRssMiB = 0;
  keldrim::bench::Memory peak;
};

Bare RunBare(const std::vector<std::string>& options, const std::vector<std::string>& env) {
  std::vector<std::string> argv = {std::string(KELDRIM_BENCH_DIR) + "/../startup/bare_window",
                                   "--quit-after", std::to_string(kBareSeconds + 3)};
  argv.insert(argv.end(), options.begin(), options.end());
  LaunchedProcess bare(argv, env);
  bare.WaitFirstPresent(20);
  bare.SampleFor(0.5);  // the audio device opens after the first present
  const pid_t x = XServerPid();
  const auto cpu0 = keldrim::bench::ReadThreadCpu(bare.Pid());
  const double x0 = XServerCpu(x);
  const auto start = Clock::now();
  bare.SampleFor(kBareSeconds);
  Bare out;
  out.cpu = keldrim::bench::ReadThreadCpu(bare.Pid()) - cpu0;
  out.xCpu = XServerCpu(x) - x0;
  out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  bare.Wait();
  out.maxRssMiB = bare.maxRssMiB;
  out.peak = bare.peak;
  return out;
}

void PrintCpu(const char* what, double app, double bare, double bareAudio, double bareBlink) {
  std::printf("%-28s %10.2f %% %10.2f %% %10.2f %% %10.2f %%\n", what, 100 * app, 100 * bare,
              100 * bareAudio, 100 * bareBlink);
}

// Samples memory while waiting `seconds` or until `done`.
template <class F>
void SampleUntil(LaunchedProcess& p, double seconds, F done) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end && !done()) p.SampleFor(0.1);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t words = argc > 1 ? static_cast<std::size_t>(std::atoi(argv[1])) : 8;
  const double maxOnSeconds = argc > 2 ? std::atof(argv[2]) : 90;
  // Scaled time runs this much faster (the receiver's lamps too: CPU figures want 1).
  const double timeScale = argc > 3 ? std::atof(argv[3]) : 10;
  if (!std::getenv("DISPLAY")) {
    std::printf("skipped: needs an X server (run under xvfb-run -a)\n");
    return 0;
  }
  if (keldrim::test::RunProcess({"xdotool", "version"}) != 0) {
    std::printf("skipped: needs xdotool\n");
    return 0;
  }
  keldrim::test::TtsTestServer server;
  if (!server.Running()) {
    std::printf("speech test server: %s\n", server.StartError().c_str());
    return 1;
  }
  keldrim::test::TempDir data;
  const std::vector<std::string> env = {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=disk",
                                        "SDL_DISKAUDIOFILE=/dev/null"};

  const Bare bare = RunBare({}, env);
  const Bare bareAudio = RunBare({"--audio"}, env);
  // The receiver's panel repaints 12 to 16 times a second while on (lamps, meters, the
  // scan blip): the same rate at the least cost a repaint can have.
  const Bare bareBlink = RunBare({"--audio", "--blink", std::to_string(kBlinkHz)}, env);

  const std::string app = std::string(KELDRIM_BINARY_DIR) + "/keldrim-itc";
  LaunchedProcess p({app, "--data-dir", data.Path().string(), "--tts-host",
                     "127.0.0.1:" + std::to_string(server.Port()), "--ca-file", server.CaFile(),
                     "--time-scale", std::to_string(timeScale), "--seed", "7", "--window",
                     "450x800", "--quit-after", std::to_string(maxOnSeconds + 30)},
                    env);
  if (p.WaitFirstPresent(20) < 0) {
    std::printf("the app presented no frame\n");
    return 1;
  }
  SampleUntil(p, 5.5 / timeScale + 0.5, [] { return false; });  // the loading screen
  const bool closed = Click(kCloseSession);
  // At rest with the receiver off: the panel should cost what the bare window does.
  p.SampleFor(1);
  const pid_t x = XServerPid();
  const auto idle0 = keldrim::bench::ReadThreadCpu(p.Pid());
  const double idleX0 = XServerCpu(x);
  const auto idleStart = Clock::now();
  p.SampleFor(kIdleSeconds);
  const auto idleCpu = keldrim::bench::ReadThreadCpu(p.Pid()) - idle0;
  const double idleX = XServerCpu(x) - idleX0;
  const double idleSeconds = std::chrono::duration<double>(Clock::now() - idleStart).count();
  const bool clicked = closed && Click(kPower);
  const auto cpu0 = keldrim::bench::ReadThreadCpu(p.Pid());
  const auto on = Clock::now();
  SampleUntil(p, maxOnSeconds, [&] { return server.RequestLines().size() >= words; });
  const double onSeconds = std::chrono::duration<double>(Clock::now() - on).count();
  const auto cpu = keldrim::bench::ReadThreadCpu(p.Pid()) - cpu0;
  const std::size_t spoken = server.RequestLines().size();
  SampleUntil(p, 1, [] { return false; });  // the last word plays
  Click(kPower);
  SampleUntil(p, 4 / timeScale + 1, [] { return false; });  // power-off and the store write
  const bool saved = std::filesystem::file_size(data.Path() / "store.sqlite3") > 0;
  kill(p.Pid(), SIGTERM);
  p.Wait();

  std::printf("session: clicks %s, %zu words spoken over HTTPS in %.1f s, history %s\n",
              clicked ? "delivered" : "FAILED", spoken, onSeconds, saved ? "saved" : "NOT saved");
  std::printf("%-28s %12s %12s\n", "", "app", "bare window");
  std::printf("%-28s %9.1f MiB %9.1f MiB\n", "peak RSS (high-water mark)", p.maxRssMiB,
              bare.maxRssMiB);
  std::printf("%-28s %9.1f MiB %9.1f MiB\n", "peak PSS (sampled)", p.peak.pssMiB, bare.peak.pssMiB);
  std::printf(
      "CPU at time scale %g: the app with the receiver on over %.1f s, the bare window"
      " over %.1f s\n",
      timeScale, onSeconds, bare.seconds);
  std::printf("%-28s %12s %12s %12s %12s\n", "", "app", "bare window", "bare --audio",
              "... --blink");
  auto share = [](double cpuSeconds, double seconds) {
    return std::max(0.0, cpuSeconds / seconds);
  };
  PrintCpu("  main thread", share(cpu.main, onSeconds), share(bare.cpu.main, bare.seconds),
           share(bareAudio.cpu.main, bareAudio.seconds),
           share(bareBlink.cpu.main, bareBlink.seconds));
  PrintCpu("  audio thread", share(cpu.audio, onSeconds), share(bare.cpu.audio, bare.seconds),
           share(bareAudio.cpu.audio, bareAudio.seconds),
           share(bareBlink.cpu.audio, bareBlink.seconds));
  PrintCpu("  other threads", share(cpu.other, onSeconds), share(bare.cpu.other, bare.seconds),
           share(bareAudio.cpu.other, bareAudio.seconds),
           share(bareBlink.cpu.other, bareBlink.seconds));
  PrintCpu("  total", share(cpu.Total(), onSeconds), share(bare.cpu.Total(), bare.seconds),
           share(bareAudio.cpu.Total(), bareAudio.seconds),
           share(bareBlink.cpu.Total(), bareBlink.seconds));
  std::printf("at rest, receiver off, over %.1f s (the bare window still over %.1f s):\n",
              idleSeconds, bare.seconds);
  const double appIdle = share(idleCpu.Total(), idleSeconds);
  const double bareIdle = share(bare.cpu.Total(), bare.seconds);
  std::printf("  app %.2f %%, bare window %.2f %%: ratio %.2f (goal <= 1.1)\n", 100 * appIdle,
              100 * bareIdle, bareIdle > 0 ? appIdle / bareIdle : 0);
  std::printf("  X server %.2f %% beside the app, %.2f %% beside the bare window%s\n",
              100 * share(idleX, idleSeconds), 100 * share(bare.xCpu, bare.seconds),
              x > 0 ? "" : " (no X server process found)");
  const double appOn = share(cpu.main, onSeconds);
  const double blinkMain = share(bareBlink.cpu.main, bareBlink.seconds);
  std::printf(
      "receiver on, main thread against the bare window blinking %d times a second: "
      "ratio %.2f (goal <= 1.5; meaningful at time scale 1)\n",
      kBlinkHz, blinkMain > 0 ? appOn / blinkMain : 0);
  std::printf("goal: peak RSS <= 25 MiB over the whole session\n");
  return spoken >= words && clicked ? 0 : 1;
}
