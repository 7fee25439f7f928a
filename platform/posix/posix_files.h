#pragma once
// Files written through the POSIX calls: atomic files for exports and the sync a session
// package needs before its rename.
#include <filesystem>
#include <memory>

#include "platform/services/atomic_file.h"

namespace keldrim {

// An atomic file through a hidden temporary ".NAME.keldrim-partial-XXXXXX" beside the
// target, held under an flock while written. Opening removes the unlocked temporaries that
// killed exports left in that folder; a replaced file keeps its mode (and its owner where
// allowed), a file made new gets the usual mode of new files (0666 less the umask).
std::unique_ptr<AtomicFile> NewPosixAtomicFile();

// fsync of `path`, a file or a folder; false (errno set) when it cannot be opened or synced.
bool SyncPath(const std::filesystem::path& path);

}  // namespace keldrim
