#include "app/scenes.h"

namespace keldrim {

void RegisterScenes(Runtime& runtime, const AppSettings& settings) {
  // Builders keep their own copy of the settings: they run whenever a scene is loaded.
  runtime.RegisterScene("Loading",
                        [settings](Runtime& rt) { return BuildLoadingScene(rt, settings); });
  runtime.RegisterScene("Main",
                        [settings](Runtime& rt) { return BuildMainScene(rt, settings, false); });
  runtime.RegisterScene("AdsMain",
                        [settings](Runtime& rt) { return BuildMainScene(rt, settings, true); });
}

}  // namespace keldrim
