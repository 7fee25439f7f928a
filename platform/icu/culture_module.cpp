/*
 * Reads a culture through a module opened for this one call. Each step that fails leaves its
 * reason in the error text, and all of them end in the same warning and the invariant culture.
 */
#include "platform/icu/culture_module.h"

#include "platform/modules/module.h"
#include "platform/services/log.h"

namespace keldrim {

Culture LoadCultureFromModule(const std::string& name, const std::filesystem::path& moduleFile) {
  std::string error;
  std::unique_ptr<LoadedModule> module = LoadedModule::Open(kCultureModuleName, moduleFile, &error);
  if (module) {
    if (auto* load = module->Entry<CultureModuleEntry>(kCultureModuleEntry, &error)) {
      Culture culture;
      if (load(name.c_str(), &culture)) return culture;
      error = "the culture module could not read \"" + name + "\"";
    }
  }
  Log::Warning("culture: " + error + "; using the invariant culture");
  return InvariantCulture();
}

}  // namespace keldrim
