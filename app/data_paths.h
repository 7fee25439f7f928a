#pragma once
// Where the files the app ships with (help page, icons) are found at run time, relative to
// the running binary: an installed binary in PREFIX/bin reads PREFIX/share/keldrim-itc, a
// binary in the build tree reads the data folder the build copies next to it. No path is
// compiled in.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/modules/module.h"  // ExecutableDir

namespace keldrim {

// The app's data folder for a binary in `exeDir`: `exeDir`/../share/keldrim-itc when it
// exists, else `exeDir`/data (the build tree), else empty.
std::filesystem::path AppDataDirFor(const std::filesystem::path& exeDir);
std::filesystem::path AppDataDir();
// A "file://" URL for an absolute path, its bytes percent-encoded where a URL needs it.
std::string FileUrl(const std::filesystem::path& absolute);

}  // namespace keldrim
