// The culture module: ICU read once for one culture, then unloaded (culture_module.h).
#include <unicode/uclean.h>

#include <exception>
#include <type_traits>

#include "platform/icu/culture_module.h"
#include "platform/icu/icu_culture.h"

extern "C" bool keldrim_culture_load(const char* name, keldrim::Culture* out) {
  if (!name || !out) return false;
  try {
    *out = keldrim::LoadCulture(name);
  } catch (const std::exception&) {
    return false;
  }
  // ICU's caches go now: the module and ICU are unloaded after this call.
  u_cleanup();
  return true;
}

// The loader casts the entry to this type.
static_assert(std::is_same_v<decltype(keldrim_culture_load), keldrim::CultureModuleEntry>);
