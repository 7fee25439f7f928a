#pragma once
// Fills, for the web build only, the C++20 library pieces that the libc++ of Debian
// bookworm's emscripten lacks: std::bit_cast and floating-point to_chars / from_chars.
// Included before every source of that build (cmake/web.cmake); the desktop build never
// sees it.
#ifdef __cplusplus
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <type_traits>

#ifndef __cpp_lib_bit_cast
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

namespace keldrim_compat {

// printf's forms: the C locale is the only one in the browser build, so '.' is the point.
template <class T>
std::to_chars_result FloatToChars(char* first, char* last, T value, std::chars_format format,
                                  int precision) {
  char buffer[64];
  const char* spec = "%.*g";
  if (format == std::chars_format::fixed) spec = "%.*f";
  if (format == std::chars_format::scientific) spec = "%.*e";
  const int n = std::snprintf(buffer, sizeof buffer, spec, precision, static_cast<double>(value));
  if (n < 0 || n >= static_cast<int>(sizeof buffer) || n > last - first)
    return {last, std::errc::value_too_large};
  std::memcpy(first, buffer, static_cast<std::size_t>(n));
  return {first + n, std::errc()};
}

template <class T>
std::from_chars_result FloatFromChars(const char* first, const char* last, T& value) {
  // Like from_chars: no leading space or '+', and nothing outside [first, last) is read.
  if (first == last || *first == ' ' || *first == '+' || *first == '\t' || *first == '\n')
    return {first, std::errc::invalid_argument};
  char buffer[128];
  const std::size_t size = static_cast<std::size_t>(last - first) < sizeof buffer - 1
                               ? static_cast<std::size_t>(last - first)
                               : sizeof buffer - 1;
  std::memcpy(buffer, first, size);
  buffer[size] = '\0';
  char* end = nullptr;
  const double parsed = std::strtod(buffer, &end);
  if (end == buffer) return {first, std::errc::invalid_argument};
  value = static_cast<T>(parsed);
  return {first + (end - buffer), std::errc()};
}

}  // namespace keldrim_compat

namespace std {
inline to_chars_result to_chars(char* first, char* last, float value, chars_format format,
                                int precision) {
  return keldrim_compat::FloatToChars(first, last, value, format, precision);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                                int precision) {
  return keldrim_compat::FloatToChars(first, last, value, format, precision);
}
inline to_chars_result to_chars(char* first, char* last, float value) {
  return keldrim_compat::FloatToChars(first, last, value, chars_format::general, 9);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
  return keldrim_compat::FloatToChars(first, last, value, chars_format::general, 17);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
  return keldrim_compat::FloatFromChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  return keldrim_compat::FloatFromChars(first, last, value);
}
}  // namespace std
#endif
