#pragma once
// Reading the culture through the ICU module: loaded, read once, unloaded, so ICU and its
// data are mapped only while the culture is read. The result is plain values.
#include <filesystem>
#include <string>

#include "platform/icu/culture_names.h"
#include "platform/services/culture.h"

namespace keldrim {

inline constexpr const char* kCultureModuleName = "keldrim_culture_icu";
inline constexpr const char* kCultureModuleEntry = "keldrim_culture_load";
// Fills *out with LoadCulture(name) (icu_culture.h); false when it could not run.
using CultureModuleEntry = bool(const char* name, Culture* out);

// LoadCulture(name) through the module; `moduleFile` empty: looked up beside the
// executable (module.h). A module that will not load gives the invariant culture and a
// warning.
Culture LoadCultureFromModule(const std::string& name,
                              const std::filesystem::path& moduleFile = {});

}  // namespace keldrim
