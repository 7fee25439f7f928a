#pragma once
// The parts of an absolute URL that an HTTPS GET needs.
#include <string>

namespace keldrim {

struct HttpsUrl {
  bool valid = false;
  std::string scheme;  // as written
  std::string host;    // without brackets for an IPv6 literal
  int port = 443;
  std::string target;  // path and query, "/" at least; the fragment is dropped
  // "host" or "host:port" (port other than 443), brackets kept: the Host header.
  std::string authority;
};

// Reads scheme://[user@]host[:port][/path][?query][#fragment]. Any scheme is read (the
// client refuses all but https); user info is skipped; a host with spaces or control
// characters, an empty host or a port outside 1..65535 is not valid.
HttpsUrl ParseUrl(const std::string& url);

// The URL a Location header points to, seen from `base`: absolute, scheme-relative
// ("//host/x") or an absolute path ("/x"). Relative paths are resolved against the base's
// folder.
std::string ResolveLocation(const HttpsUrl& base, const std::string& location);

}  // namespace keldrim
