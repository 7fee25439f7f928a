// The web module: the HTTPS client and GnuTLS, loaded at the first request
// (lazy_web_client.h).
#include <exception>
#include <type_traits>

#include "platform/tls/tls_web_client.h"
#include "platform/tls/web_module.h"

extern "C" keldrim::WebClient* keldrim_web_client_create(
    const keldrim::WebClientSettings* settings) {
  try {
    return new keldrim::TlsWebClient(settings ? *settings : keldrim::WebClientSettings{});
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The loader casts the entry to this type.
static_assert(std::is_same_v<decltype(keldrim_web_client_create), keldrim::WebModuleEntry>);
