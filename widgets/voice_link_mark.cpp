/*
 * Each tick joins two failure signals into the visibility of one mark.
 */
#include "widgets/voice_link_mark.h"

#include <utility>

#include "platform/services/link_status.h"

namespace keldrim {

VoiceLinkMark::VoiceLinkMark(std::function<bool()> timedOut, std::string host, Element& mark)
    : timedOut_(std::move(timedOut)), host_(std::move(host)), mark_(mark) {}

void VoiceLinkMark::Tick() {
  const LinkStatus* watch = Svc().webWatch;
  // With a null `watch`, only `timedOut_` can show the mark.
  mark_.SetShown(timedOut_() || (watch && watch->LastOutcome(host_) == LinkState::Failed));
}

}  // namespace keldrim
