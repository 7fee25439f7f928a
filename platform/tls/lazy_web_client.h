#pragma once
// The app's web client: loads the web module (the HTTPS client and GnuTLS) at the first
// request, so a session that never speaks never maps them. Until then, and after a
// failed load, it costs nothing; a module that will not load fails every request with
// the reason, logged once.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/web.h"
#include "platform/tls/web_settings.h"

namespace keldrim {

class LoadedModule;

class LazyWebClient final : public WebClient {
 public:
  // `moduleFile` empty: the module is looked up beside the executable (module.h).
  explicit LazyWebClient(WebClientSettings settings, std::filesystem::path moduleFile = {});
  ~LazyWebClient() override;  // the client goes before its module is unloaded
  LazyWebClient(const LazyWebClient&) = delete;
  LazyWebClient& operator=(const LazyWebClient&) = delete;

  std::shared_ptr<WebRequest> Get(const std::string& url) override;
  void Pump(std::uint64_t frame) override;
  // True once the module is loaded and its client made.
  bool Loaded() const { return client_ != nullptr; }

 private:
  void Load();

  WebClientSettings settings_;
  std::filesystem::path moduleFile_;
  bool tried_ = false;
  std::string loadError_;
  std::unique_ptr<LoadedModule> module_;
  std::unique_ptr<WebClient> client_;  // made by the module: declared after it
  std::vector<std::weak_ptr<WebRequest>> failed_;
};

}  // namespace keldrim
