/*
 * Forwards Get and Pump to a client made from the web module, which the first Get loads. If that
 * fails, requests are queued and the next Pump completes them as failures. The load is tried once,
 * so loadError_ stays the answer for this object's lifetime.
 */
#include "platform/tls/lazy_web_client.h"

#include <utility>

#include "platform/modules/module.h"
#include "platform/services/log.h"
#include "platform/tls/web_module.h"

namespace keldrim {

LazyWebClient::LazyWebClient(WebClientSettings settings, std::filesystem::path moduleFile)
    : settings_(std::move(settings)), moduleFile_(std::move(moduleFile)) {}

LazyWebClient::~LazyWebClient() {
  client_.reset();  // its requests complete as failures while its code is still loaded
  module_.reset();
}

void LazyWebClient::Load() {
  tried_ = true;
  std::string error;
  module_ = LoadedModule::Open(kWebModuleName, moduleFile_, &error);
  client_.reset(MakeFromModule<WebModuleEntry>(module_.get(), kWebModuleEntry, &error, &settings_));
  if (!client_) {
    module_.reset();
    loadError_ = "web module not loaded: " + error;
    Log::Warning("web: " + loadError_ + "; every request will fail");
  }
}

std::shared_ptr<WebRequest> LazyWebClient::Get(const std::string& url) {
  if (!tried_) Load();
  if (client_) return client_->Get(url);
  auto request = std::make_shared<WebRequest>(url);
  failed_.push_back(request);
  return request;
}

void LazyWebClient::Pump(std::uint64_t frame) {
  if (client_) client_->Pump(frame);
  // The list is swapped for an empty one first, so a request added while the loop runs waits for
  // the next Pump.
  for (const auto& weak : std::exchange(failed_, {})) {
    if (auto request = weak.lock()) request->Complete(WebResult{false, 0, {}, loadError_}, frame);
  }
}

}  // namespace keldrim
