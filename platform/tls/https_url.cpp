/*
 * Splits an absolute URL by hand into the pieces an HTTP request needs, and turns a redirect's
 * Location into a URL that can be split the same way. ParseUrl works from left to right and
 * returns at the first rule broken. The struct may be partly filled by then, so callers must test
 * valid, which is set last. ResolveLocation expects a base that ParseUrl accepted, because it
 * relies on a target starting with a slash.
 */
#include "platform/tls/https_url.h"

#include <algorithm>
#include <cctype>

namespace keldrim {
namespace {

bool IsSchemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// Keeps CR, LF and spaces out of the Host header built from this text. Bytes from 0x80 up pass.
bool IsHostChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u != 0x7f && c != '/' && c != '?' && c != '#' && c != '@' && c != '\\';
}

}  // namespace

HttpsUrl ParseUrl(const std::string& url) {
  HttpsUrl parts;
  const std::size_t colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return parts;
  if (!std::isalpha(static_cast<unsigned char>(url[0])) ||
      !std::all_of(url.begin(), url.begin() + static_cast<long>(colon), IsSchemeChar)) {
    return parts;
  }
  parts.scheme = url.substr(0, colon);
  std::size_t start = colon + 3;
  std::size_t end = url.find_first_of("/?#", start);
  if (end == std::string::npos) end = url.size();
  std::string authority = url.substr(start, end - start);
  if (const std::size_t at = authority.rfind('@'); at != std::string::npos) {
    authority.erase(0, at + 1);
  }
  std::string host = authority;
  std::string port;
  // "[::1]:8443" gives host "::1" and port "8443"; after the bracket only a colon may follow.
  if (!host.empty() && host[0] == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string::npos) return parts;
    std::string rest = host.substr(close + 1);
    host = host.substr(1, close - 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return parts;
      port = rest.substr(1);
    }
    if (host.empty() || host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) {
      return parts;
    }
  } else if (const std::size_t c = host.rfind(':'); c != std::string::npos) {
    port = host.substr(c + 1);
    host.erase(c);
  }
  const bool bracketed = authority[0] == '[';
  if (host.empty() || !std::all_of(host.begin(), host.end(), IsHostChar)) return parts;
  // Without brackets, "a:b:80" has lost ":80" by now and still holds a colon, so it is refused.
  if (!bracketed && host.find(':') != std::string::npos) return parts;
  if (!port.empty()) {
    // Five digits at most keep stoi within int: 65536 gets through here and fails the range check.
    // An empty port, as in "host:", leaves 443.
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return parts;
    parts.port = std::stoi(port);
    if (parts.port < 1 || parts.port > 65535) return parts;
  }
  std::string target = url.substr(end);
  if (const std::size_t hash = target.find('#'); hash != std::string::npos) target.erase(hash);
  if (target.empty() || target[0] != '/') target.insert(0, "/");
  for (char c : target) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return parts;  // would break the request line
  }
  parts.host = host;
  parts.target = target;
  parts.authority = bracketed ? "[" + host + "]" : host;
  if (parts.port != 443) parts.authority += ":" + std::to_string(parts.port);
  parts.valid = true;
  return parts;
}

std::string ResolveLocation(const HttpsUrl& base, const std::string& location) {
  if (location.find("://") != std::string::npos) return location;
  const std::string origin = base.scheme + "://" + base.authority;
  if (location.starts_with("//")) return base.scheme + ":" + location;
  if (location.starts_with("/")) return origin + location;
  // The query goes first, since it may hold slashes: base "/a/b?x=/c" becomes "/a/b", then "/a/",
  // and location "d" gives "/a/d".
  std::string folder = base.target.substr(0, base.target.find('?'));
  folder.erase(folder.rfind('/') + 1);
  return origin + folder + location;
}

}  // namespace keldrim
