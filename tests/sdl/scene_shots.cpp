// Screenshots of the main scene in a fixed series of states, for checking that a change
// to the painter leaves what is drawn alone.
//
//   scene_shots OUT_DIR [REFERENCE_DIR]
//
// Each state is drawn the way the app draws it (only what changed since the last frame)
// and then drawn afresh; both must be the same pixels. OUT_DIR gets a PNG of each state
// to look at and its raw RGBA bytes; with REFERENCE_DIR (an earlier OUT_DIR) each state is
// compared with the earlier bytes. Exit status 0 when every comparison holds.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/scenes.h"
#include "core/itc_mod.h"
#include "navigation/menu_controller1.h"
#include "platform/local/watched_web_client.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/services/culture.h"
#include "platform/services/log.h"
#include "platform/services/random.h"
#include "tests/app/offline_main_scene.h"

namespace keldrim::test {
namespace {

constexpr double kDt = 1.0 / 60;

struct Difference {
  std::size_t pixels = 0;  // pixels that differ at all
  int largest = 0;         // largest difference of one channel
};

// Counts a pixel once however many of its four channels differ, alpha included, and keeps the
// largest step seen in a single channel.
Difference Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  Difference d;
  // The added 1 keeps the count above zero even when a is empty. A reference file that cannot be
  // read therefore gives 1 pixel and 255, and counts as a failure.
  if (a.size() != b.size()) return {a.size() / 4 + 1, 255};
  for (std::size_t i = 0; i + 3 < a.size(); i += 4) {
    int worst = 0;
    for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(int(a[i + k]) - int(b[i + k])));
    if (worst > 0) ++d.pixels;
    d.largest = std::max(d.largest, worst);
  }
  return d;
}

// A file that cannot be opened gives an empty vector and no error; Compare then reports the
// difference in size.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes a long log that is the same on every run: each session adds 67 lines, so 300 of them make
// 20100. The words are picked by arithmetic rather than at random, and the minutes run from 10 to
// 59, so they always have two digits. Vocabulary() must not be empty, because its size is the
// divisor.
std::string History(int sessions) {
  std::string text;
  const std::vector<std::string>& words = Vocabulary();
  for (int s = 0; s < sessions; ++s) {
    text += "Session: Attic " + std::to_string(s) +
            "\nLocation: North wing\nDate: 3/7/2024\nTime: 2:05:09 PM\n***SYSTEM ON***\n";
    for (int i = 0; i < 60; ++i)
      text += "3/7/2024 2:" + std::to_string(10 + i % 50) +
              ":09 PM: " + words[static_cast<std::size_t>(s * 61 + i * 7) % words.size()] + "\n";
    text += "12 Minutes 5 Seconds\n***SYSTEM OFF***\n";
  }
  return text;
}

// Returns 0 when every comparison held, 1 when one failed and 2 when no backend could be opened.
int Run(const std::filesystem::path& out, const std::filesystem::path& reference) {
  std::string error;
  auto backend = SdlBackend::Create(SdlOptions{}, &error);
  if (!backend) {
    std::fprintf(stderr, "no SDL backend: %s\n", error.c_str());
    return 2;
  }
  MemoryStore store;
  // Stored before the scene is loaded, so that the history is there from the scene's first frame
  // on.
  store.SetString("All_History", History(300));
  // A fixed time and a fixed seed make two runs draw the same pixels, without which a comparison
  // with an earlier run would mean nothing.
  FixedWallClock clock(LocalDateTime{2026, 10, 31, 23, 5, 9});
  SeededRandom random(7);
  Services services;
  services.store = &store;
  services.clock = &clock;
  services.random = &random;
  OfflineWebClient offline;  // speech fails: the voice key gets its fault mark
  WatchedWebClient web(offline);
  services.web = &web;
  services.webWatch = &web;
  // Declared after the store, clock, random source and web clients, and so destroyed before them:
  // services holds only plain pointers to them.
  Runtime runtime(services);
  RegisterOfflineMainScene(runtime);
  runtime.LoadScene("Main");
  runtime.Frame(kDt);
  backend->DrawIfNeeded(runtime, true);
  // The steps use these references to the end of the run, so no step may load another scene.
  Scene& scene = *runtime.CurrentScene();
  ITCmod& itc = *scene.FindComponent<ITCmod>();
  MenuController1& menu = *scene.FindComponent<MenuController1>();
  // Corners 0 and 2 lie opposite each other, so their midpoint is the centre even of a turned
  // element. The result is in canvas units, as PostPointer is given them here.
  auto centre = [](const Element& e) {
    Vec2 c[4];
    e.WorldCorners(c);
    return Vec2{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
  };

  struct Step {
    std::string name;
    std::function<void()> act;
    int frames = 1;  // each drawn as the app draws it
  };
  // Each step starts from the state the one before it left, so moving or removing one can change
  // every later picture.
  std::vector<Step> steps = {
      {"start", [] {}},
      {"typing",
       [&] {
         runtime.PostPointer(Runtime::PointerAction::Down, centre(*itc.sessionText));
         runtime.PostPointer(Runtime::PointerAction::Up, centre(*itc.sessionText));
         // This extra frame lets the click on the field be handled before the text is posted.
         runtime.Frame(kDt);
         runtime.PostText("Attic");
       }},
      {"session-set", [&] { itc.SetSession(); }},
      {"knobs",
       [&] {
         itc.volumeFill->SetFill(0.3f);
         itc.sensitivityFill->SetFill(0.72f);
         itc.echoFill->SetFill(0.15f);
       }},
      {"plates-opening",
       [&] {
         // Caught after 20 frames, a third of a second from the trigger; the next step runs 120
         // more, two seconds, and shows where the plates come to rest.
         itc.Iplate->SetTrigger("Open");
         itc.Hplate->SetTrigger("Open");
         itc.Splate->SetTrigger("Open");
       },
       20},
      {"plates-open", [] {}, 120},
      {"lamps",
       [&] {
         itc.blueL->Show();
         itc.redL->Show();
         itc.blackL->Hide();
         itc.ITC1->SetText("lantern");
         itc.ITC2->SetText("north");
       }},
      {"hover", [&] { runtime.PostPointer(Runtime::PointerAction::Move, centre(*itc.start)); }},
      {"history", [&] { menu.ClickedHistory(); }},
      {"history-scrolled",
       [&] {
         for (int i = 0; i < 12; ++i) runtime.PostWheel(centre(*itc.historyText), 1);
       }},
      {"history-lamp-under", [&] { itc.greenL->Show(); }},
      {"clear-ask", [&] { itc.ClickedClear(); }},
      {"clear-no", [&] { itc.ClickedClear(); }},
      {"history-closed", [&] { menu.HideHistory(); }},
      {"info", [&] { menu.ClickedInfo(); }},
      {"info-closed", [&] { menu.ClickedInfo(); }},
      {"more", [&] { menu.ClickedMore(); }},
      {"long-names",
       [&] {
         menu.ClickedMore();
         itc.sText->SetText(std::string(120, 'W'));
         itc.locationText->SetText("The long gallery above the old east stair, second door");
       }},
      {"history-long-line",
       [&] {
         std::string name;
         // Three hundred pieces of 7 characters make a name of 2100 without a single blank to
         // break the line at.
         for (int i = 0; i < 300; ++i) name += "Attic" + std::to_string(i % 10) + "-";
         // The NUL is added as a string of length 1, since a literal with a NUL inside would be
         // cut off there when turned into a std::string.
         itc.historyText->SetText("Session: " + name + "\nLocation: cellar" + std::string(1, '\0') +
                                  "after the NUL\n***SYSTEM ON***\n");
         menu.ClickedHistory();
       }},
      {"history-empty", [&] { itc.historyText->SetText(""); }},
      {"world-names",
       [&] {
         menu.HideHistory();
         // Japanese beside Latin here, Hebrew and Arabic below, so the pictures also cover text
         // that runs from right to left.
         itc.sText->SetText("\u591c\u306e\u89b3\u6e2c Attic");
         itc.locationText->SetText(
             "\u05ea\u05dc \u05d0\u05d1\u05d9\u05d1 / "
             "\u0627\u0644\u0642\u0627\u0647\u0631\u0629");
       }},
      {"powered-on",
       [&] {
         menu.HideHistory();
         // Followed by 600 frames, ten seconds of the app's time, before the picture is taken.
         itc.ClickedStart();
       },
       600},
  };

  std::filesystem::create_directories(out);
  int failures = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    s.act();
    for (int f = 0; f < s.frames; ++f) {
      runtime.Frame(kDt);
      backend->DrawIfNeeded(runtime);
    }
    std::vector<std::uint8_t> drawn, fresh;
    int w = 0, h = 0;
    // Has to be read before the forced draw below, which replaces the picture.
    backend->ReadPixels(drawn, w, h);
    backend->DrawIfNeeded(runtime, true);
    backend->ReadPixels(fresh, w, h);
    // The step's number is part of the file name. A step put in the middle renames all the later
    // ones, and they no longer find their files in an older reference directory.
    std::string base = std::to_string(i) + "-" + s.name;
    backend->SavePng((out / (base + ".png")).string(), nullptr);
    {
      // Saves the fresh draw, so the comparison with a reference sets one fresh draw against
      // another. It is written before the reference is read, so REFERENCE_DIR must not be OUT_DIR:
      // the bytes would be compared with themselves.
      std::ofstream raw(out / (base + ".rgba"), std::ios::binary);
      raw.write(reinterpret_cast<const char*>(fresh.data()),
                static_cast<std::streamsize>(fresh.size()));
    }
    Difference own = Compare(drawn, fresh);
    std::printf("%-22s frame vs fresh draw: %zu pixels differ (largest %d)", base.c_str(),
                own.pixels, own.largest);
    if (own.pixels) ++failures;
    if (!reference.empty()) {
      Difference ref = Compare(ReadFile(reference / (base + ".rgba")), fresh);
      std::printf("; vs reference: %zu pixels differ (largest %d)", ref.pixels, ref.largest);
      if (ref.pixels) ++failures;
    }
    std::printf("\n");
  }
  std::printf("%d comparisons failed\n", failures);
  return failures ? 1 : 0;
}

}  // namespace
}  // namespace keldrim::test

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR [REFERENCE_DIR]\n", argv[0]);
    return 2;
  }
  // Set before Run opens the backend, and replacing any value from the caller, so no window or
  // sound device is used.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // Drops the app's log messages, leaving the comparison lines as the output.
  keldrim::Log::SetSink([](keldrim::LogLevel, std::string_view) {});
  return keldrim::test::Run(argv[1], argc > 2 ? argv[2] : "");
}
