#pragma once
// The main scene as tests and benchmarks build it: the app's own builder, with its speech
// host a loopback port where nothing listens, so no word is ever sent off the machine.
#include "app/scenes.h"
#include "app/settings.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"

namespace keldrim::test {

inline constexpr char kUnreachableTtsHost[] = "127.0.0.1:9";

// Registers the scene "Main" (the variant without ads) on `runtime`.
inline void RegisterOfflineMainScene(Runtime& runtime) {
  runtime.RegisterScene("Main", [](Runtime& rt) {
    AppSettings settings;
    settings.ttsHost = kUnreachableTtsHost;
    return BuildMainScene(rt, settings, false);
  });
}

// Registers "Main", loads it and steps its first frame: the scene as a test or benchmark
// starts from it.
inline Scene& StartOfflineMainScene(Runtime& runtime, FrameDriver& driver) {
  RegisterOfflineMainScene(runtime);
  runtime.LoadScene("Main");
  driver.Step();
  return *runtime.CurrentScene();
}

}  // namespace keldrim::test
