#pragma once
// The house ads bundled with the app: cards about the app itself, one list per format.
#include <vector>

#include "platform/services/ads.h"

namespace keldrim {

struct HouseInventory {
  std::vector<AdCard> interstitials;
  std::vector<AdCard> banners;
};

HouseInventory BundledHouseAds();

}  // namespace keldrim
