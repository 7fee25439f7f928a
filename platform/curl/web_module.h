#pragma once
// The web module's entry point, shared by the module and the client that loads it.
#include "platform/curl/curl_web_client.h"

namespace keldrim {

inline constexpr const char* kWebModuleName = "keldrim_web_curl";
inline constexpr const char* kWebModuleEntry = "keldrim_web_client_create";
// Makes the libcurl client; null when it cannot. The caller deletes it before it unloads
// the module.
using WebModuleEntry = WebClient*(const CurlWebSettings* settings);

}  // namespace keldrim
