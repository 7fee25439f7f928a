#pragma once
// Whether a shared library is mapped into this process, read from /proc/self/maps.
#include <fstream>
#include <string>
#include <string_view>

namespace keldrim::test {

// True when a mapped file's name contains `fragment` ("libgnutls.so").
inline bool IsMapped(std::string_view fragment) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(fragment) != std::string::npos) return true;
  }
  return false;
}

}  // namespace keldrim::test
