#pragma once
// Bounds of the app's HTTPS client: whom it trusts, how long a request may take and how
// large a body it takes.
#include <chrono>
#include <cstddef>
#include <string>

namespace keldrim {

struct WebClientSettings {
  // PEM file of the only authorities to trust; empty: the system's store.
  std::string caFile;
  // From the request to a verified TLS session (name lookup, connect, handshake).
  std::chrono::milliseconds connectTimeout{10'000};
  // From the request to the last byte of the answer, redirects included.
  std::chrono::milliseconds totalTimeout{30'000};
  // A body larger than this fails the request (checked as it arrives, chunked or not).
  std::size_t maxBodyBytes = 8u * 1024 * 1024;
};

}  // namespace keldrim
