#pragma once
// The main scene's builders, one per area of the panel. Each adds its elements under
// `device` and wires the fields of the receiver and the panel toggles it owns; the
// order of the calls is the drawing order (the overlay panels come last).
#include <string>

#include "app/settings.h"
#include "app/skin.h"
#include "core/itc_mod.h"
#include "navigation/menu_controller1.h"
#include "platform/elements/animation_player.h"
#include "platform/elements/label.h"
#include "platform/runtime/scene.h"

namespace keldrim {

struct MainSceneParts {
  Scene& scene;
  const AppSettings& settings;
  Element& device;  // the canvas-sized root of the panel
  ITCmod& itc;
  MenuController1& menu;
};

// Body, bezels, screws, brand and speaker grille.
void BuildDeviceFace(MainSceneParts& p);
// Title screen and word display, its cover plate Iplate and the Scanning player.
void BuildDisplay(MainSceneParts& p);
// The five lamps and the four indicator pairs, with their cover plates Hplate and Splate.
void BuildLamps(MainSceneParts& p);
// Knob faces, power button and lights, panel keys, audio elements.
void BuildControls(MainSceneParts& p);
// The status strip: clock, battery gauge and the MIC key.
void BuildGauges(MainSceneParts& p);
// The REC key at `key` (canvas) and its recorder, which shares `monitor`'s
// capture while the monitor is on.
void BuildRecKey(MainSceneParts& p, Element& strip, skin::Box key, AudioSource& monitor);
// While REC records: the time recorded and the input level, in `box` (main_scene_status.cpp).
void AddRecordingMeter(MainSceneParts& p, Element& strip, skin::Box box);
// "LAST RECORDING" in the more menu: the newest recording's view.
void AddLastRecordingKey(MainSceneParts& p, Element& menu, skin::Box box);
// The overlay panels, built in their stacking order by BuildOverlayPanels (panel_keys.h).
// Session and location panels.
void BuildSessionPanel(MainSceneParts& p);
void BuildLocationPanel(MainSceneParts& p);
// History panel with its clear confirmation.
void BuildHistoryPanel(MainSceneParts& p);
// Information panel and the more menu (with the archive and last-recording keys).
void BuildInfoPanel(MainSceneParts& p);
void BuildMoreMenu(MainSceneParts& p);
// A warning strip when the store cannot save the history (nothing otherwise).
void BuildStoreNotice(MainSceneParts& p);
// Read-only live parts: the top screen while on and the speech link mark, after the
// controls and under the overlay panels.
void BuildLiveParts(MainSceneParts& p);
// "No records yet" over `history` while it is empty.
void AddEmptyHistoryHint(MainSceneParts& p, Label& history);
// The key in the more menu that opens the archive browser, and the browser's panel.
void AddArchiveKey(MainSceneParts& p, Element& moreMenu, skin::Box key);

// A cover plate over `box` (an AnimationPlayer): two louvred shutters that part on "Open",
// drawn only inside `box`; the left one carries `legend` on a nameplate.
AnimationPlayer& AddCoverPlate(Element& parent, const std::string& name, skin::Box box,
                               const std::string& legend);

// The canvas areas the builders share.
namespace layout {
inline constexpr float kBodyX = 28, kBodyY = 28, kBodyW = 1024, kBodyH = 1864;
inline constexpr float kScreenX = 90, kScreenW = 900;
inline constexpr float kTitleY = 1440, kTitleH = 330;  // title screen (LCD)
inline constexpr float kWordsY = 1030, kWordsH = 380;  // word display (LCD)
inline constexpr float kLampsY = 888, kLampsH = 120;   // lamp row
inline constexpr float kLedsY = 778, kLedsH = 92;      // indicator row
inline constexpr float kKnobY = 632, kKnobR = 98;      // knob centres and ring radius
inline constexpr float kPowerX = 540, kPowerY = 262, kPowerR = 108;
inline constexpr float kColumnW = 290, kKeyH = 88;
inline constexpr float kLeftX = 90, kRightX = 700;
inline constexpr float kKeyRow1 = 340, kKeyRow2 = 226, kKeyRow3 = 112;
}  // namespace layout

}  // namespace keldrim
