#pragma once
// What the app asks of the operating system: keep the screen awake, open a URL.
#include <string>
#include <vector>

namespace keldrim {

class SystemShell {
 public:
  virtual ~SystemShell() = default;
  virtual void KeepScreenOn() = 0;
  // True when an opener was started; never throws.
  virtual bool OpenUrl(const std::string& url) = 0;
};

class NullShell final : public SystemShell {
 public:
  void KeepScreenOn() override { keptOn = true; }
  bool OpenUrl(const std::string& url) override {
    openedUrls.push_back(url);
    return false;
  }
  bool keptOn = false;
  std::vector<std::string> openedUrls;
};

}  // namespace keldrim
