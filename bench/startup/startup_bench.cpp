// Start-up of the app against a bare SDL2 + SDL_ttf window (bare_window.cpp): process
// launch to the first presented frame, launches interleaved (app, bare, bare, app, ...)
// so that the machine's noise falls on both alike. Runs on the SDL video driver of the
// environment: under an X server (Xvfb) for the real figure, else headless.
//
//   startup_bench [ROUNDS]   (default 15)
//
// Prints each round, then the median and worst of each and the ratios app/bare: of the
// medians, and the worst of the rounds' own ratios; beside them the same ratio between two
// launches of the bare window, the part of a round's ratio that is the machine's noise.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/launched_process.h"

namespace {

using keldrim::bench::LaunchedProcess;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Seconds to the first present, negative on failure.
double Launch(const std::vector<std::string>& argv) {
  LaunchedProcess p(argv, {"SDL_AUDIODRIVER=dummy"});
  if (!p.Started()) return -1;
  const double seconds = p.WaitFirstPresent(20);
  p.Wait();
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::string app = std::string(KELDRIM_BINARY_DIR) + "/keldrim-itc";
  const std::string bare = std::string(KELDRIM_BENCH_DIR) + "/bare_window";
  char dir[] = "/tmp/keldrim-startup-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::vector<std::string> appArgs = {app, "--quit-after", "0.3", "--data-dir", dir};
  const std::vector<std::string> bareArgs = {bare, "--quit-after", "0.3"};
  const char* video = std::getenv("SDL_VIDEODRIVER");
  std::printf("video driver: %s%s\n", video ? video : "(SDL's choice)",
              std::getenv("DISPLAY") ? "" : ", no DISPLAY");
  std::printf("%5s %10s %10s %7s %10s %7s\n", "round", "app ms", "bare ms", "ratio", "bare2 ms",
              "ratio");
  std::vector<double> appTimes, bareTimes, ratios, controls;
  Launch(appArgs);  // a first launch of each warms the page cache; not counted
  Launch(bareArgs);
  for (int r = 0; r < rounds; ++r) {
    // A second bare launch takes the app's place beside the first: how far two launches
    // of the same program differ by the machine's noise alone.
    double a = 0, b = 0, c = 0;
    if (r % 2 == 0) {
      a = Launch(appArgs);
      b = Launch(bareArgs);
      c = Launch(bareArgs);
    } else {
      c = Launch(bareArgs);
      b = Launch(bareArgs);
      a = Launch(appArgs);
    }
    if (a < 0 || b < 0 || c < 0) {
      std::printf("round %d: a program did not present a frame\n", r);
      return 1;
    }
    appTimes.push_back(a * 1e3);
    bareTimes.push_back(b * 1e3);
    ratios.push_back(a / b);
    controls.push_back(c / b);
    std::printf("%5d %10.1f %10.1f %7.2f %10.1f %7.2f\n", r, a * 1e3, b * 1e3, a / b, c * 1e3,
                c / b);
  }
  std::filesystem::remove_all(dir);
  const double appMedian = Median(appTimes), bareMedian = Median(bareTimes);
  std::printf("app  first present: median %.1f ms, worst %.1f ms\n", appMedian,
              *std::max_element(appTimes.begin(), appTimes.end()));
  std::printf("bare first present: median %.1f ms, worst %.1f ms\n", bareMedian,
              *std::max_element(bareTimes.begin(), bareTimes.end()));
  std::printf("ratio app/bare: of the medians %.2f, worst round %.2f (goal <= 1.15)\n",
              appMedian / bareMedian, *std::max_element(ratios.begin(), ratios.end()));
  std::printf("ratio bare/bare, the noise alone: median %.2f, worst round %.2f\n", Median(controls),
              *std::max_element(controls.begin(), controls.end()));
  return 0;
}
