#pragma once
// The command line of the app binary.
#include <iosfwd>
#include <string>

#include "app/settings.h"

namespace keldrim {

// Fills `out` from DefaultSettings() and the flags. Returns -1 when the app should run,
// else the exit code: 0 after --help or --version (printed to `message`), 2 after an
// unknown flag or a bad value (explained on `error`).
int ParseCommandLine(int argc, char** argv, AppSettings& out);
int ParseCommandLine(int argc, char** argv, AppSettings& out, std::ostream& message,
                     std::ostream& error);

// "WxH" within the sides a window can have: empty and *w, *h set (when given), else what
// is wrong. The settings file's window size is read with it too.
std::string CheckWindowSize(const std::string& value, int* w, int* h);

}  // namespace keldrim
