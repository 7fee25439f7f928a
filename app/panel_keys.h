#pragma once
// The overlay panels in the order they stack, and how they close, whichever way the user
// closes them: the close keys, the panel toggles and the keyboard (Escape closes the topmost
// panel, Page Up/Down scroll the guide or the history while one is open).
#include <span>

#include "app/main_scene_parts.h"
#include "core/itc_mod.h"
#include "navigation/menu_controller1.h"
#include "platform/runtime/element.h"

namespace keldrim {

// One overlay panel of the main scene.
struct OverlayPanel {
  void (*build)(MainSceneParts& p);                         // null: built inside the panel below it
  bool (*open)(const MenuController1& m, const ITCmod& c);  // open and shown
  void (*close)(MenuController1& m, ITCmod& c);
};

// The overlay panels, bottom first: BuildOverlayPanels adds them in this order, so each is
// drawn over those before it, and Escape closes the last one that is open. The clear prompt
// lies inside the history panel; the entry panels open under the title screen, below all.
std::span<const OverlayPanel> OverlayPanels();
// Builds the overlay panels in their stacking order.
void BuildOverlayPanels(MainSceneParts& p);

// The clear prompt lies inside the history panel: closing the history closes the prompt
// too, so that `clearUp` is true exactly while the prompt is shown.
void CloseHistory(MenuController1& m, ITCmod& c);
// The HISTORY key: opens the panel, or closes it as CloseHistory does.
void ToggleHistory(MenuController1& m, ITCmod& c);

// Closes the open panel drawn above the others; false when none is open.
bool CloseTopmostPanel(MenuController1& m, ITCmod& c);
// Scrolls the history by `pages` screens (positive: back in time) while it is shown.
bool PageHistory(MenuController1& m, ITCmod& c, int pages);
// Scrolls the topmost open panel that scrolls (the guide, else the history).
bool PageOpenPanel(MenuController1& m, ITCmod& c, int pages);

// The main scene's handler for keys no field took.
bool PanelKey(MenuController1& m, ITCmod& c, Element::Key key);

}  // namespace keldrim
