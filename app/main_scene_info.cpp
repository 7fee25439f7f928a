// The information panel and the more menu.
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "app/main_scene_parts.h"
#include "app/skin.h"
#include "navigation/url_opener.h"
#include "platform/elements/button.h"
#include "platform/elements/scroll_bar.h"

namespace keldrim {

using namespace skin;

namespace {

// Adjacent literals are joined with nothing between them, so each piece that runs on into the next
// ends in its own space. Only paragraph ends are marked here with a newline; BreakLines adds the
// breaks inside paragraphs, so the text can be edited without counting columns. The MORE paragraph
// describes the keys that BuildMoreMenu adds and has to change with them.
constexpr const char* kInfo =
    "KELDRIM ITC turns this device into an instrumental trans-communication receiver: it "
    "scans, and now and then a word comes through on the display.\n"
    "\n"
    "1.  Name a session in the panel under the screen and press SET (X goes on without a "
    "name). SESSION opens the panel again.\n"
    "2.  If you like, press LOCATION and enter where you are, and enter target words (from "
    "the receiver's vocabulary, separated by commas) beside the session name: the archive "
    "then shows how many came through against what chance gives.\n"
    "3.  Press POWER. The receiver warms up, then scans while the lamps blink.\n"
    "4.  Watch the display: the newest word is on the top line. Each word is also spoken.\n"
    "5.  Press HISTORY to read every session, word and time. CLEAR asks before it empties "
    "the history, and whether the session archive goes too.\n"
    "\n"
    "Knobs (press on a knob and move round its centre)\n"
    "SENS  the longest wait of a scan, from none up to 99 seconds\n"
    "VOL  the loudness of the spoken words\n"
    "ECHO  how much echo the voice carries\n"
    "\n"
    "MIC plays the microphone live; press it again to stop.\n"
    "REC, beside the power light, records the microphone while the receiver is on: one WAV "
    "file per power-on in the recordings folder, each shown word marked in it. While it "
    "records, the readout on the other side of the power light shows the time recorded "
    "and the input level. Without a microphone MIC and REC say NO MIC.\n"
    "VOICE switches the speech on or off. The online voice sends each word shown to the "
    "speech host over the internet and plays the answer; the device voice makes the speech "
    "here and sends nothing. With VOICE off nothing is sent.\n"
    "How words are picked: each scan draws five candidate words, each uniformly from the "
    "first 1444 entries of the vocabulary, and an outcome from ten; five of the ten outcomes "
    "show one of the candidates, the others show nothing. So every shown word is an "
    "independent uniform draw: a word listed once comes up with probability 1 in 1444, one "
    "listed twice 2 in 1444.\n"
    "The history is saved each time the receiver is switched off, when it is cleared and "
    "when the app is closed, and shown again at the next start.\n"
    "\n"
    "MORE: VOICE chooses the online or the device voice; NIGHT draws the panel in dim red. "
    "Both are kept for the next start. ARCHIVE lists every on-period with its words and "
    "exports them as CSV, JSON or text into the documents folder. LAST RECORDING shows the "
    "newest recording with its words; press a word to play from there. HELP PAGE opens the "
    "app's help in the system browser.\n"
    "\n"
    "Files: the history, the archive and the log (keldrim-itc.log) are kept in the app's "
    "data folder, the recordings in its recordings folder; the help page says where.";

// The guide broken into lines of at most `columns` characters at spaces, so that the
// label scrolls it line by line and no line runs past the panel's edge.
std::string BreakLines(std::string_view text, std::size_t columns) {
  // Greedy wrap: each pass cuts one word off `text`, decides whether it still fits on the current
  // line of `out`, and appends it after a space or a newline.
  std::string out;
  std::size_t lineStart = 0;  // in `out`
  std::size_t pos = 0;
  // The bound includes text.size(), so a text that is empty or ends in a separator gets one last
  // pass with an empty word. After that pass `pos` is size() + 1 and the loop ends, which keeps
  // substr within its range.
  while (pos <= text.size()) {
    std::size_t end = text.find_first_of(" \n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(pos, end - pos);
    const std::size_t used = out.size() - lineStart;
    // The 1 is the space before the word. With 44 columns and 40 used, a word of 3 gives 44 and
    // stays, while a word of 4 gives 45 and moves down. Lengths are in bytes, which equal
    // characters for ASCII text. With `used` at 0 no break is added, so a word longer than
    // `columns` stays whole on a line of its own.
    if (used > 0 && used + 1 + word.size() > columns) {
      out += '\n';
      lineStart = out.size();
    } else if (used > 0) {
      out += ' ';
    }
    out += word;
    // A newline in the source is kept and restarts the count. Two in a row yield an empty word
    // with `used` at 0, so neither a space nor a wrap is added and a blank line comes out.
    if (end < text.size() && text[end] == '\n') {
      out += '\n';
      lineStart = out.size();
    }
    pos = end + 1;
  }
  return out;
}

// A key that opens the link address in the system browser.
void AddLinkKey(Element& parent, const std::string& name, Box box, const std::string& url) {
  // The opener is a component of the key itself, and the key's handler holds a plain pointer to
  // it, so the two belong together: the component must stay on the key for as long as the key can
  // be pressed.
  Button& key = AddKey(parent, name, "HELP PAGE", box, DialogKey());
  URLopener& opener = key.AddComponent<URLopener>();
  opener.url = url;
  URLopener* component = &opener;
  key.onClick = [component] { component->OpenUrl(); };
}

// A key that shows a preference in its legend and flips it when pressed.
void AddPreferenceKey(MainSceneParts& p, Element& menu, const std::string& name, Box box,
                      std::function<std::string()> legend, std::function<void()> flip) {
  // `legend` is called here for the first text and later after each press, so it must read the
  // preference afresh each time and not hold a finished string.
  Button& key = AddKey(menu, name, legend(), box, DialogKey());
  // The key's label is looked up in the scene as the key's name plus "Label". This depends on the
  // name AddKey gives it, and on key names staying distinct across the scene.
  Label* text = &p.scene.FindAs<Label>(name + "Label");
  // Both functions are moved into the handler, which is why the direct call of `legend` comes
  // before this line.
  key.onClick = [text, legend = std::move(legend), flip = std::move(flip)] {
    // The flip comes first, so that the legend read on the next line shows the new state.
    flip();
    text->SetText(legend());
  };
}

}  // namespace

// Builds the panel hidden and hands the controller the two pointers the keyboard code needs:
// infoMenu to see whether the guide is shown, infoText to page it.
void BuildInfoPanel(MainSceneParts& p) {
  Element& d = p.device;
  MenuController1* m = &p.menu;

  // The position is on the canvas, but the children are placed relative to the panel, with y
  // growing upwards.
  const Box box{60, 470, 960, 1320};
  Element& info = AddPanel(d, "infoMenu", box, "ABOUT KELDRIM ITC");
  info.Hide();
  p.menu.infoMenu = &info;
  // Closing goes through the same ClickedInfo that Escape uses in the panel table, so that the
  // controller's infoUp is not bypassed by hiding the element directly.
  AddCloseKey(info, "infoClose", box.w, box.h).onClick = [m] { m->ClickedInfo(); };
  // The guide is longer than the panel: it scrolls with the wheel, its bar and Page
  // Up/Down, and the bar shows how much lies beyond.
  auto& bar = info.AddChild<ScrollBar>("infoScrollBar");
  // The bar spans x 890 to 916 and the text x 44 to 870, which leaves a gap of 20. Both are 1050
  // high from y 150, so change their rectangles together.
  bar.SetRect(box.w - 70, 150, 26, box.h - 270);
  bar.SetColors(Color::Rgb(28, 30, 34), Color::Rgb(130, 136, 146));
  bar.raycastTarget = true;
  // The 44 columns go with the text size of 31 and the width of 826: a larger type or a narrower
  // label needs fewer columns.
  Label& text = AddText(info, "infoText", BreakLines(kInfo, 44),
                        {44, 150, box.w - 134, box.h - 270}, PanelText(31, kPanelText));
  text.BindScrollBar(&bar);
  bar.SetValue(1);            // the guide opens at its start
  text.raycastTarget = true;  // takes the wheel
  p.menu.infoText = &text;
  // 960 / 2 - 160 puts the 320 wide key in the middle, and its top at 124 stays below the text,
  // which starts at 150.
  AddLinkKey(info, "infoLink", {box.w / 2 - 160, 36, 320, 88}, p.settings.linkUrl);
}

void BuildMoreMenu(MainSceneParts& p) {
  Element& d = p.device;
  MenuController1* m = &p.menu;

  // The app's tools, one key a row, the version at the foot.
  const Box more{560, 470, 440, 738};
  Element& menu = AddPanel(d, "moreMenu", more, "MORE");
  menu.Hide();
  p.menu.moreMenu = &menu;
  AddCloseKey(menu, "moreClose", more.w, more.h).onClick = [m] { m->ClickedMore(); };
  // Row 0 starts at y 526 and each further row 104 lower, a key of 88 and a gap of 16. Row 4 lands
  // at 110, just above the version line, which ends at 84; a further row needs a taller panel.
  auto row = [&](int i) {
    return Box{36, more.h - 212 - 104 * static_cast<float>(i), more.w - 72, 88};
  };
  AddLinkKey(menu, "moreLink", row(0), p.settings.linkUrl);
  // The handlers below keep this pointer, so the preferences must outlive the menu.
  Preferences* prefs = p.scene.Svc().preferences;
  AddPreferenceKey(
      p, menu, "moreVoice", row(1),
      [prefs] {
        return std::string("VOICE: ") + (prefs->Voice() == VoiceKind::Device ? "DEVICE" : "ONLINE");
      },
      [prefs] {
        // The test for Device is the same one the legend uses, so the legend and the next press
        // cannot disagree about the current choice.
        prefs->SetVoice(prefs->Voice() == VoiceKind::Device ? VoiceKind::Online
                                                            : VoiceKind::Device);
      });
  AddPreferenceKey(
      p, menu, "moreNight", row(2),
      [prefs] { return std::string("NIGHT: ") + (prefs->Night() ? "ON" : "OFF"); },
      [prefs] { prefs->SetNight(!prefs->Night()); });
  AddText(menu, "moreVersion", std::string("KELDRIM ITC ") + AppVersion(),
          {36, 28, more.w - 72, 56}, PanelText(28, kLegend));
  AddArchiveKey(p, menu, row(3));
  AddLastRecordingKey(p, menu, row(4));
}

}  // namespace keldrim
