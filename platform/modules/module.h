#pragma once
// Shared objects loaded at run time. A backend whose libraries are large and needed only
// by some sessions (the TLS stack, ICU) is built as a module beside the app and loaded
// when first used, so its libraries are not mapped before then.
//
// Modules are found relative to the executable's folder, through the relative folders
// compiled in (the build tree's and the installed tree's), never by an absolute path.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace keldrim {

class LoadedModule {
 public:
  // Loads `file` (a path to a shared object). Null and *error set when it cannot.
  static std::unique_ptr<LoadedModule> OpenFile(const std::filesystem::path& file,
                                                std::string* error);
  // Loads the module `name` ("keldrim_web_tls") from the first of ModuleDirs() that
  // has it. Null and *error set (naming the folders searched) when none does.
  static std::unique_ptr<LoadedModule> Open(std::string_view name, std::string* error);
  // OpenFile(file), or Open(name) when `file` is empty (tests name a file of their own).
  static std::unique_ptr<LoadedModule> Open(std::string_view name,
                                            const std::filesystem::path& file, std::string* error) {
    return file.empty() ? Open(name, error) : OpenFile(file, error);
  }
  ~LoadedModule();  // unloads it; nothing taken from it may be used afterwards
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // The address of an exported C symbol, or null.
  void* Symbol(const char* name) const;
  template <class F>
  F* Function(const char* name) const {
    return reinterpret_cast<F*>(Symbol(name));
  }
  // Function<F>(name), or null with *error saying that the module lacks it.
  template <class F>
  F* Entry(const char* name, std::string* error) const {
    F* entry = Function<F>(name);
    if (!entry && error) *error = file_.filename().string() + " has no entry " + name;
    return entry;
  }
  const std::filesystem::path& File() const { return file_; }

 private:
  LoadedModule(void* handle, std::filesystem::path file)
      : handle_(handle), file_(std::move(file)) {}
  void* handle_;
  std::filesystem::path file_;
};

// Calls the entry `entry` of `module` with `args` and gives what it made: null when the
// module is null (not loaded; *error says why already), lacks the entry or made nothing,
// with *error saying so.
template <class EntryFn, class... Args>
auto MakeFromModule(const LoadedModule* module, const char* entry, std::string* error,
                    Args&&... args) {
  using Made = std::invoke_result_t<EntryFn*, Args...>;
  if (!module) return Made{};
  EntryFn* create = module->Entry<EntryFn>(entry, error);
  if (!create) return Made{};
  Made made = create(std::forward<Args>(args)...);
  if (!made && error) *error = module->File().filename().string() + " made nothing";
  return made;
}

// Loads a module for the rest of the process: for a backend whose library keeps threads
// or state of its own that must not lose their code. Loaded once per file and never
// unloaded; safe from any thread. `file` empty: Open(name), else OpenFile(file). Null and
// *error set when it cannot be loaded; the next call tries again.
LoadedModule* OpenKeptModule(std::string_view name, const std::filesystem::path& file,
                             std::string* error);

// The folder of the running executable (empty when it cannot be read).
std::filesystem::path ExecutableDir();
// The folders searched for modules, given the executable's folder: each compiled-in
// relative folder under it, in order. Empty when `exeDir` is.
std::vector<std::filesystem::path> ModuleDirsFor(const std::filesystem::path& exeDir);
// ModuleDirsFor the running executable's folder.
std::vector<std::filesystem::path> ModuleDirs();

}  // namespace keldrim
