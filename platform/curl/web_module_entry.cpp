// The web module: the libcurl client, loaded at the first request (lazy_web_client.h).
#include <exception>
#include <type_traits>

#include "platform/curl/web_module.h"

extern "C" keldrim::WebClient* keldrim_web_client_create(const keldrim::CurlWebSettings* settings) {
  try {
    return new keldrim::CurlWebClient(settings ? *settings : keldrim::CurlWebSettings{});
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The loader casts the entry to this type.
static_assert(std::is_same_v<decltype(keldrim_web_client_create), keldrim::WebModuleEntry>);
