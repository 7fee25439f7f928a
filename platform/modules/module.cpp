#include "platform/modules/module.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <system_error>

namespace keldrim {
namespace {

// Folders relative to the executable's: the build tree keeps modules in a folder beside
// the binary; an installed binary finds them under the library folder.
constexpr const char* kRelativeDirs[] = {KELDRIM_MODULE_DIRS};

}  // namespace

std::filesystem::path ExecutableDir() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  return exe.parent_path();
}

std::unique_ptr<LoadedModule> LoadedModule::OpenFile(const std::filesystem::path& file,
                                                     std::string* error) {
  // RTLD_LOCAL: what the module brings in stays out of the global symbol scope.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) {
      const char* why = dlerror();
      *error = why ? why : ("cannot load " + file.string());
    }
    return nullptr;
  }
  return std::unique_ptr<LoadedModule>(new LoadedModule(handle, file));
}

std::unique_ptr<LoadedModule> LoadedModule::Open(std::string_view name, std::string* error) {
  const std::string fileName = std::string(name) + ".so";
  std::string searched;
  for (const std::filesystem::path& dir : ModuleDirs()) {
    std::error_code ec;
    const std::filesystem::path file = dir / fileName;
    if (std::filesystem::exists(file, ec)) return OpenFile(file, error);
    searched += (searched.empty() ? "" : ", ") + dir.string();
  }
  if (error)
    *error = "module " + fileName +
             " not found (searched: " + (searched.empty() ? std::string("no folder") : searched) +
             ")";
  return nullptr;
}

LoadedModule::~LoadedModule() { dlclose(handle_); }

void* LoadedModule::Symbol(const char* name) const { return dlsym(handle_, name); }

LoadedModule* OpenKeptModule(std::string_view name, const std::filesystem::path& file,
                             std::string* error) {
  // Never destroyed: a module kept must outlive every static destructor too.
  static auto* lock = new std::mutex;
  static auto* kept = new std::map<std::string, LoadedModule*>;  // by name or by file
  const std::string key = file.empty() ? std::string(name) : file.string();
  std::lock_guard guard(*lock);
  if (auto it = kept->find(key); it != kept->end()) return it->second;
  std::unique_ptr<LoadedModule> module = LoadedModule::Open(name, file, error);
  if (!module) return nullptr;
  return kept->emplace(key, module.release()).first->second;
}

std::vector<std::filesystem::path> ModuleDirsFor(const std::filesystem::path& exeDir) {
  std::vector<std::filesystem::path> dirs;
  if (exeDir.empty()) return dirs;
  for (const char* relative : kRelativeDirs) dirs.push_back((exeDir / relative).lexically_normal());
  return dirs;
}

std::vector<std::filesystem::path> ModuleDirs() { return ModuleDirsFor(ExecutableDir()); }

}  // namespace keldrim
