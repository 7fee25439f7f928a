#pragma once
// Builders of the app's scenes; each wires every field of its components and throws
// std::runtime_error naming what it could not wire.
#include <memory>

#include "app/settings.h"
#include "platform/runtime/runtime.h"

namespace keldrim {

std::unique_ptr<Scene> BuildLoadingScene(Runtime& runtime, const AppSettings& settings);
// "Main", or "AdsMain" with `ads` set.
std::unique_ptr<Scene> BuildMainScene(Runtime& runtime, const AppSettings& settings, bool ads);
// Registers "Loading", "Main" and "AdsMain" on the runtime.
void RegisterScenes(Runtime& runtime, const AppSettings& settings);

}  // namespace keldrim
