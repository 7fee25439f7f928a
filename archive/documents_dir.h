#pragma once
// Where exports go.
#include <filesystem>

namespace keldrim {

// The user's documents folder: $XDG_DOCUMENTS_DIR, else the one named in the xdg-user-dirs
// file ($XDG_CONFIG_HOME/user-dirs.dirs, or ~/.config/user-dirs.dirs), else ~/Documents.
std::filesystem::path DocumentsDir();

}  // namespace keldrim
