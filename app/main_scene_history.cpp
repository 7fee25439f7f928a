// The history panel: the scrolling log, its clear control and the clear confirmation.
#include "app/main_scene_parts.h"
#include "app/panel_keys.h"
#include "app/skin.h"
#include "archive/session_archiver.h"
#include "platform/elements/button.h"
#include "platform/elements/label.h"
#include "platform/elements/scroll_bar.h"

namespace keldrim {

using namespace skin;

void BuildHistoryPanel(MainSceneParts& p) {
  Element& d = p.device;
  ITCmod* c = &p.itc;
  MenuController1* m = &p.menu;
  const Box box{60, 470, 960, 1320};

  Element& panel = AddPanel(d, "historyMenu", box, "HISTORY");
  panel.Hide();
  p.menu.historyMenu = &panel;

  AddCloseKey(panel, "historyClose", box.w, box.h).onClick = [m, c] { CloseHistory(*m, *c); };
  // The HISTORY keys (built with the other toggles) close the clear prompt with the panel.
  for (Element* key : {p.menu.historyBtn, p.menu.historyBtnOn})
    static_cast<Button*>(key)->onClick = [m, c] { ToggleHistory(*m, *c); };
  AddKey(panel, "historyClear", "CLEAR", {box.w - 330, box.h - 92, 210, 72}, DangerKey()).onClick =
      [c] { c->ClickedClear(); };

  auto& well =
      AddBox(panel, "historyWell", {30, 30, box.w - 60, box.h - 150}, Color::Rgb(11, 12, 14), 14);
  well.SetOutline(Color::Rgb(44, 47, 53), 2);

  auto& bar = panel.AddChild<ScrollBar>("scrollBar");
  bar.SetRect(box.w - 76, 44, 26, box.h - 178);
  bar.SetColors(Color::Rgb(28, 30, 34), Color::Rgb(130, 136, 146));
  bar.raycastTarget = true;
  p.itc.scrollBar = &bar;

  Label& text = AddText(panel, "historyText", "", {50, 44, box.w - 146, box.h - 178},
                        PanelText(30, kPanelText));
  text.SetWrap(true);
  text.BindScrollBar(&bar);
  text.raycastTarget = true;  // takes the wheel
  p.itc.historyText = &text;
  AddEmptyHistoryHint(p, text);

  // ---- clear confirmation ----
  // The history goes either way; the archive of every session goes only when asked, and
  // the archive browser (with its exports) is one press away first.
  const Box ask{90, 400, 780, 560};
  Element& clear = AddPanel(panel, "clearMenu", ask, "");
  clear.Hide();
  p.itc.clearMenu = &clear;
  TextStyle q;
  q.size = 42;
  q.color = kPanelText;
  q.face = FontFace::SansBold;
  AddText(clear, "clearQuestion", "Delete the whole history?", {0, 450, ask.w, 80}, q);
  q.size = 24;
  q.color = kLegendDim;
  q.face = FontFace::Sans;
  AddText(clear, "clearNote",
          "All records are deleted, the saved copy too; this cannot be undone. HISTORY ONLY "
          "keeps the archive of every session, WITH ARCHIVE deletes it too. EXPORT FIRST "
          "opens the archive to save a copy.",
          {40, 300, ask.w - 80, 140}, q)
      .SetWrap(true);
  Scene* scene = &p.scene;
  const float half = (ask.w - 120 - 30) / 2;
  AddKey(clear, "clearHistoryOnly", "HISTORY ONLY", {60, 170, half, 92}, DangerKey()).onClick =
      [c, scene] {
        if (auto* archiver = scene->FindComponent<SessionArchiver>())
          archiver->keepArchiveAtNextClear = true;
        c->ClearHistory();
      };
  AddKey(clear, "clearYes", "WITH ARCHIVE", {90 + half, 170, half, 92}, DangerKey()).onClick = [c] {
    c->ClearHistory();
  };
  AddKey(clear, "clearExport", "EXPORT FIRST", {60, 50, half, 92}, DialogKey()).onClick = [scene] {
    // The archive browser opens over the history; the prompt waits under it.
    if (auto* key = dynamic_cast<Button*>(scene->Find("moreArchive"))) key->Click();
  };
  AddKey(clear, "clearNo", "NO", {90 + half, 50, half, 92}, DialogKey()).onClick = [c] {
    c->ClickedClear();
  };
}

}  // namespace keldrim
