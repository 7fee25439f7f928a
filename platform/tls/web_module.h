#pragma once
// The web module's entry point, shared by the module and the client that loads it.
#include "platform/services/web.h"
#include "platform/tls/web_settings.h"

namespace keldrim {

inline constexpr const char* kWebModuleName = "keldrim_web_tls";
inline constexpr const char* kWebModuleEntry = "keldrim_web_client_create";
// Makes the HTTPS client; null when it cannot. The caller deletes it before it unloads
// the module.
using WebModuleEntry = WebClient*(const WebClientSettings* settings);

}  // namespace keldrim
