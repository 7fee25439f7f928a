#pragma once
// Where the app keeps its files.
#include <filesystem>

namespace keldrim {

// $XDG_DATA_HOME/keldrim-itc, else $HOME/.local/share/keldrim-itc.
std::filesystem::path DefaultDataDir();

// The store file inside a data folder.
std::filesystem::path StoreFileIn(const std::filesystem::path& dataDir);

}  // namespace keldrim
