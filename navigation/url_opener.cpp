#include "navigation/url_opener.h"

#include "platform/services/log.h"

namespace keldrim {

void URLopener::OpenUrl() {
  Log::Info("Clicked URL!");
  // What the platform makes of the address is not observed.
  (void)Svc().shell->OpenUrl(url);
}

}  // namespace keldrim
