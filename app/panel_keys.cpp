#include "app/panel_keys.h"

#include <algorithm>

namespace keldrim {

void CloseHistory(MenuController1& m, ITCmod& c) {
  if (c.clearUp) c.ClickedClear();
  m.HideHistory();
}

void ToggleHistory(MenuController1& m, ITCmod& c) {
  if (m.historyUp && c.clearUp) c.ClickedClear();
  m.ClickedHistory();
}

bool CloseTopmostPanel(MenuController1& m, ITCmod& c) {
  // Topmost first: the builders add the more menu and the information panel last, the
  // clear prompt sits inside the history, and the entry panels lie under them all.
  if (m.isMore && m.moreMenu->IsShown()) {
    m.ClickedMore();
  } else if (m.infoUp && m.infoMenu->IsShown()) {
    m.ClickedInfo();
  } else if (c.clearUp && c.clearMenu->IsShown()) {
    c.ClickedClear();
  } else if (m.historyUp && m.historyMenu->IsShown()) {
    CloseHistory(m, c);
  } else if (c.locationUp && c.locationMenu->IsShown()) {
    c.HideLocation();
  } else if (c.sessionMenu->IsShown()) {
    c.HideSession();
  } else {
    return false;
  }
  return true;
}

namespace {

// A page keeps one line of the last page in view; `pages` counts towards the start.
void Page(Label& text, int pages) {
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
