/*
 * Keeps the overlay panels in one table, bottom first, and derives both their building and their
 * closing from it. Building walks the table forwards, so later panels are drawn on top; Escape
 * walks it backwards and closes the first open one it meets. PanelKey is where the keyboard comes
 * in, and passes Page Up and Page Down to the guide or, failing that, to the history. The open
 * state stays in the controller and the receiver, so the table itself holds no state.
 */
#include "app/panel_keys.h"

#include <algorithm>

namespace keldrim {

// ClickedClear is a toggle, so it is called only while the prompt is up; without the test, closing
// the history would open the prompt.
void CloseHistory(MenuController1& m, ITCmod& c) {
  if (c.clearUp) c.ClickedClear();
  m.HideHistory();
}

// The prompt is taken down only when this press is going to close the history, which is why
// historyUp is read before ClickedHistory changes it.
void ToggleHistory(MenuController1& m, ITCmod& c) {
  if (m.historyUp && c.clearUp) c.ClickedClear();
  m.ClickedHistory();
}

// The table is static, so the returned span stays valid after the call. The lambdas capture
// nothing, which lets them convert to the plain function pointers of OverlayPanel.
std::span<const OverlayPanel> OverlayPanels() {
  static constexpr OverlayPanel kPanels[] = {
      // The entry panels, under the title screen.
      {BuildSessionPanel,
       [](const MenuController1&, const ITCmod& c) { return c.sessionMenu->IsShown(); },
       [](MenuController1&, ITCmod& c) { c.HideSession(); }},
      {BuildLocationPanel,
       [](const MenuController1&, const ITCmod& c) {
         return c.locationUp && c.locationMenu->IsShown();
       },
       [](MenuController1&, ITCmod& c) { c.HideLocation(); }},
      // The history, and its clear prompt inside it.
      {BuildHistoryPanel,
       [](const MenuController1& m, const ITCmod&) {
         return m.historyUp && m.historyMenu->IsShown();
       },
       CloseHistory},
      {nullptr,
       [](const MenuController1&, const ITCmod& c) { return c.clearUp && c.clearMenu->IsShown(); },
       [](MenuController1&, ITCmod& c) { c.ClickedClear(); }},
      // The information panel, then the more menu above it.
      {BuildInfoPanel,
       [](const MenuController1& m, const ITCmod&) { return m.infoUp && m.infoMenu->IsShown(); },
       [](MenuController1& m, ITCmod&) { m.ClickedInfo(); }},
      {BuildMoreMenu,
       [](const MenuController1& m, const ITCmod&) { return m.isMore && m.moreMenu->IsShown(); },
       [](MenuController1& m, ITCmod&) { m.ClickedMore(); }},
  };
  return kPanels;
}

// The clear prompt's entry has no builder, as the history's builder makes it; it is listed only
// for closing.
void BuildOverlayPanels(MainSceneParts& p) {
  for (const OverlayPanel& panel : OverlayPanels())
    if (panel.build) panel.build(p);
}

// One panel is closed per call: with the history and its clear prompt open, the first Escape takes
// the prompt and the second the history.
bool CloseTopmostPanel(MenuController1& m, ITCmod& c) {
  const std::span<const OverlayPanel> panels = OverlayPanels();
  for (auto panel = panels.rbegin(); panel != panels.rend(); ++panel) {
    if (!panel->open(m, c)) continue;
    panel->close(m, c);
    return true;
  }
  return false;
}

namespace {

// A page keeps one line of the last page in view; `pages` counts towards the start.
void Page(Label& text, int pages) {
  // With 20 visible lines a page moves 19. The minimum of 1 keeps a label of one line or none
  // moving. One page towards the start thus becomes ScrollLines(-19).
  const float lines = std::max(1.0f, static_cast<float>(text.VisibleLines()) - 1);
  text.ScrollLines(-static_cast<float>(pages) * lines);
}

}  // namespace

bool PageHistory(MenuController1& m, ITCmod& c, int pages) {
  if (!m.historyUp || !m.historyMenu->IsShown()) return false;
  Page(*c.historyText, pages);
  return true;
}

bool PageOpenPanel(MenuController1& m, ITCmod& c, int pages) {
  // The information panel lies over the history.
  if (m.infoUp && m.infoMenu->IsShown() && m.infoText) {
    Page(*m.infoText, pages);
    return true;
  }
  return PageHistory(m, c, pages);
}

// The result says whether the key did anything: Escape with no panel open, or a page key with
// nothing to scroll, returns false like an unknown key.
bool PanelKey(MenuController1& m, ITCmod& c, Element::Key key) {
  switch (key) {
    case Element::Key::Escape:
      return CloseTopmostPanel(m, c);
    case Element::Key::PageUp:
      return PageOpenPanel(m, c, 1);
    case Element::Key::PageDown:
      return PageOpenPanel(m, c, -1);
    default:
      return false;
  }
}

}  // namespace keldrim
