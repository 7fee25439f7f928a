// The session and location panels, which open under the title screen.
#include <string>

#include "app/main_scene_parts.h"
#include "app/skin.h"
#include "evidence/chance.h"
#include "platform/elements/dropdown.h"
#include "platform/elements/image.h"
#include "platform/elements/label.h"
#include "platform/elements/text_input.h"
#include "platform/services/log.h"

namespace keldrim {

using namespace skin;
using namespace layout;

namespace {

// The word display grown by 10 on each side, 920 by 400 at (80, 1020), so an open entry panel
// hides the display completely.
constexpr Box kEntryPanel{kScreenX - 10, kWordsY - 10, kScreenW + 20, kWordsH + 20};
constexpr std::size_t kMaxEntryBytes = 16384;

// The look shared by the entry fields. The rectangle fills the panel's width less 36 at each side;
// the session panel then narrows it to fit two fields.
TextInput& AddEntry(Element& panel, const std::string& name, const std::string& placeholder) {
  auto& input = panel.AddChild<TextInput>(name);
  input.SetRect(36, 160, kEntryPanel.w - 72, 100);
  input.SetColor(kField);
  input.SetShape(Shape::RoundedRect, 14);
  input.SetOutline(kAccent, 3);
  input.raycastTarget = true;
  input.SetPlaceholder(placeholder, kFieldPlaceholder);
  input.SetTextColor(kFieldText);
  input.SetFontSize(44);
  input.maxBytes = kMaxEntryBytes;
  return input;
}

// The hint ends at x 580, short of the SET key that both panels place at w - 300 = 620, and wraps
// within that width.
void AddHint(Element& panel, const std::string& name, const std::string& text) {
  TextStyle hint;
  hint.size = 26;
  hint.color = kLegendDim;
  hint.h = HAlign::Left;
  AddText(panel, name, text, {40, 36, 540, 92}, hint).SetWrap(true);
}

}  // namespace

// Wires the panel to the receiver. SET, X and submitting either field first store the target words
// and then let the receiver take the name or hide the panel.
void BuildSessionPanel(MainSceneParts& p) {
  Element& d = p.device;
  ITCmod& itc = p.itc;
  ITCmod* c = &itc;
  const float w = kEntryPanel.w, h = kEntryPanel.h;

  // Open at start, since the receiver asks for a name first.
  Element& session = AddPanel(d, "sessionMenu", kEntryPanel, "SESSION NAME");
  itc.sessionMenu = &session;
  TextInput& name = AddEntry(session, "sessionText", "Session name");
  name.SetFocused(true);  // the panel is open at start: typing goes straight in
  itc.sessionText = &name;
  // Beside the name: target words for the next power-on, kept as the vocabulary spells them.
  const float nameW = (w - 72) * 0.56f;
  // With w at 920 the name gets about 475 of the 848 available. The targets start 20 after it and
  // end at 884, the same margin of 36 as on the left.
  name.SetRect(36, 160, nameW, 100);
  TextInput& targets = AddEntry(session, "targetsField", "Targets: moon, key");
  targets.SetRect(56 + nameW, 160, w - 92 - nameW, 100);
  targets.SetFontSize(32);
  TextInput* t = &targets;
  // Captures plain pointers to the receiver and the field and is copied into several handlers, so
  // both must live as long as those handlers.
  auto takeTargets = [c, t] {
    std::vector<std::string> unknown;
    std::string list;
    // The accepted words are joined by newlines, without one at the end: "moon, key" becomes
    // "moon", a newline and "key" if both are in the vocabulary. The others are collected in
    // `unknown` and only logged.
    for (const std::string& word : ParseTargets(t->Text(), Vocabulary(), &unknown))
      list += (list.empty() ? "" : "\n") + word;
    for (const std::string& word : unknown)
      Log::Warning("target word \"" + word + "\" is not in the vocabulary; left out");
    // Assigned even when the list is empty, so clearing the field also drops targets stored
    // earlier.
    c->targetWords = list;
  };
  // The targets are stored first, so that targetWords is up to date by the time SetSession runs.
  name.onSubmit = [c, takeTargets] {
    takeTargets();
    c->SetSession();
  };
  // This copies the handler, so it must come after name.onSubmit is set; a later change to one
  // does not reach the other.
  targets.onSubmit = name.onSubmit;
  AddHint(session, "sessionHint",
          "Name this session (targets optional), then SET. X goes on without a name.");
  AddKey(session, "sessionSet", "SET", {w - 300, 36, 264, 92}, KeyLit()).onClick = [c,
                                                                                    takeTargets] {
    takeTargets();
    c->SetSession();
  };
  AddCloseKey(session, "sessionClose", w, h).onClick = [c, takeTargets] {
    takeTargets();
    c->HideSession();
  };
  auto& drop = session.AddChild<Dropdown>("_sessionDrop");
  drop.SetRect(0, 0, 1, 1);
  drop.Hide();  // kept for the receiver's wiring; no choices to offer yet
  itc._sessionDrop = &drop;
}

// Built hidden, unlike the session panel. Submitting the field and pressing SET both end in
// SetLocation, while X only hides the panel.
void BuildLocationPanel(MainSceneParts& p) {
  Element& d = p.device;
  ITCmod& itc = p.itc;
  ITCmod* c = &itc;
  const float w = kEntryPanel.w, h = kEntryPanel.h;

  Element& location = AddPanel(d, "locationMenu", kEntryPanel, "LOCATION");
  location.Hide();
  itc.locationMenu = &location;
  TextInput& place = AddEntry(location, "locationField", "Where are you?");
  TextStyle typed;
  typed.size = 44;
  // Taken from the field, so the label keeps the colour AddEntry chose.
  typed.color = place.TextColor();
  typed.h = HAlign::Left;
  Label& typedLabel = AddText(place, "locationInput", "", {22, 0, place.Rect().w - 44, 100}, typed);
  // The field shows its text through this label, inset by 22 at each side. The receiver's
  // locationInput points at the label and not at the field, so the two must stay connected.
  place.SetTextLabel(&typedLabel);
  place.onSubmit = [c] { c->SetLocation(); };
  itc.locationInput = &typedLabel;
  AddHint(location, "locationHint", "Optional: where you are. It goes into the log at power on.");
  AddKey(location, "locationSet", "SET", {w - 300, 36, 264, 92}, KeyLit()).onClick = [c] {
    c->SetLocation();
  };
  AddCloseKey(location, "locationClose", w, h).onClick = [c] { c->HideLocation(); };
}

}  // namespace keldrim
