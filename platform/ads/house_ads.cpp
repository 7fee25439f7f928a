/*
 * Builds the fixed inventory of cards, one list for each format, as a fresh value on every call.
 * The ad SDK walks each list in order and starts again at its end, so the order here is the order
 * of serving.
 */
#include "platform/ads/house_ads.h"

namespace keldrim {

HouseInventory BundledHouseAds() {
  const Color amber = Color::Rgb(255, 176, 46);
  const Color teal = Color::Rgb(64, 200, 190);
  const Color violet = Color::Rgb(170, 130, 255);
  HouseInventory inv;
  // The closing string of each entry names the part of the app its card is about, and both lists
  // use the same three.
  inv.interstitials = {
      {"help", "New to the receiver?",
       "The help page explains every key and knob, where your history is kept and what "
       "leaves your device. It works offline.",
       "MORE > HELP PAGE", amber, "help"},
      {"history", "Every word, kept",
       "HISTORY shows each session with its words, dates and times. The log is saved at "
       "every switch-off and comes back at the next start.",
       "PRESS HISTORY", teal, "history"},
      {"knobs", "Tune the scan",
       "Drag SENS for longer or shorter waits, VOL for the voice's loudness and ECHO for "
       "the room it speaks in.",
       "DRAG A KNOB", violet, "knobs"},
  };
  // Same topics, order and colours as above, with shorter texts.
  inv.banners = {
      {"help-banner", "KELDRIM ITC help", "Every key and knob explained", "HELP", amber, "help"},
      {"history-banner", "Your sessions, saved", "Open HISTORY to read them", "HISTORY", teal,
       "history"},
      {"knobs-banner", "Tune the scan", "SENS, VOL and ECHO", "KNOBS", violet, "knobs"},
  };
  return inv;
}

}  // namespace keldrim
