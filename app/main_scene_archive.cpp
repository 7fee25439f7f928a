// The archive browser's panel: its elements made with the skin, and what the browser is
// handed from outside the archive.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_scene_parts.h"
#include "app/recording_view.h"
#include "app/settings.h"
#include "app/skin.h"
#include "archive/archive_browser.h"
#include "platform/elements/fill_image.h"
#include "platform/elements/scroll_bar.h"
#include "platform/posix/posix_files.h"
#include "platform/services/services.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/web_page.h"
#endif

namespace keldrim {

using namespace skin;

namespace {

// On the canvas, as x, y, width, height. Everything placed inside the panel below is measured from
// the panel's own corner, with y growing upwards.
constexpr Box kArchivePanel{60, 470, 960, 1320};
constexpr int kRows = ArchiveBrowser::kRows;
#ifdef __EMSCRIPTEN__
constexpr std::int64_t kBrowserExportRecordsPerFrame = 2000;
#endif

// The settings a package records, as the running app has them.
PackageSettings CurrentPackageSettings(const Services& services) {
  // Without preferences the voice and knobs keep their defaults. A knob that has no value is left
  // out of the map, not written as zero.
  PackageSettings s;
  s.appVersion = AppVersion();
  s.culture = services.culture.name;
  if (Preferences* p = services.preferences) {
    s.voice = VoiceName(p->Voice());
    for (const char* knob : {"sensitivity", "volume", "echo"})
      if (auto value = p->Knob(knob)) s.knobs[knob] = *value;
  }
  return s;
}

}  // namespace

// Builds the whole panel once, hidden, and hands the browser raw pointers to the elements it fills
// and shows later. The browser sits on its own holder beside the panel, so hiding the panel does
// not hide the holder. The key handlers capture the browser's pointer, so it must live as long as
// the keys do.
void AddArchiveKey(MainSceneParts& p, Element& moreMenu, Box key) {
  MenuController1* m = &p.menu;
  auto& holder = p.device.AddChild<Element>("archiveBrowser");
  ArchiveBrowser* b = &holder.AddComponent<ArchiveBrowser>();
  Element* device = &p.device;
  b->openRecording = [device](const std::string& name, std::int64_t period,
                              const std::vector<std::int64_t>& words) {
    // Lives on the stack for this call only, so the pointer passed on must not be kept after
    // ShowRecording returns.
    const ReviewedPeriod reviewed{period, words};
    ShowRecording(*device, name, &reviewed);
  };
  b->playRecordingFrom = [device](std::size_t word) { PlayRecordingFrom(*device, word); };
  b->files = NewPosixAtomicFile;
  // Collected when the browser asks, not when the scene is built, so a voice or knob changed since
  // then is what the package records.
  b->packageSettings = [b] { return CurrentPackageSettings(b->Svc()); };
#ifdef __EMSCRIPTEN__
  // The browser build has no threads: an export is written a slice a frame, and the folder
  // is the page's own, so the file goes to the user as a download.
  b->exportRecordsPerFrame = kBrowserExportRecordsPerFrame;
  b->onSaved = [](const std::filesystem::path& file) { web::DownloadFile(file); };
#endif
  AddKey(moreMenu, "moreArchive", "ARCHIVE", key, DialogKey()).onClick = [m, b] {
    if (m->isMore) m->ClickedMore();
    b->Open();
  };

  const float w = kArchivePanel.w, h = kArchivePanel.h;
  Element& panel = AddPanel(p.device, "archiveMenu", kArchivePanel, "ARCHIVE");
  panel.Hide();
  b->panel = &panel;
  AddCloseKey(panel, "archiveClose", w, h).onClick = [b] { b->Close(); };

  TextStyle row;
  row.size = 27;
  row.color = kKeyText;
  row.h = HAlign::Left;
  Element& list = panel.AddChild<Element>("archiveList");
  // The list and the detail view both fill the panel, so their children share the panel's
  // coordinates and may overlap. The detail view starts hidden, which leaves the list as the first
  // view.
  list.SetRect(0, 0, w, h);
  b->listView = &list;
  for (int i = 0; i < kRows; ++i) {
    std::string name = "archiveRow" + std::to_string(i);
    // Rows go down from the top: with h = 1320, row 0 starts at y 1070 and row 1 at 940, each 116
    // high with a 14 gap. The paging keys end at y 320, so six rows fit above them.
    Button& rowKey = AddKey(list, name, "", {30, h - 250 - i * 130.f, w - 60, 116}, DialogKey());
    // The index is the row's place on the panel, fixed here; the browser has to work out which
    // entry that place shows now.
    rowKey.onClick = [b, i] { b->OpenRow(i); };
    b->rows.push_back(&rowKey);
    // Pushed in step with rows, so one index finds both a key and its text. The key's own legend
    // stays empty because this label is left-aligned.
    b->rowTexts.push_back(&AddText(rowKey, name + "Text", "", {24, 0, w - 108, 116}, row));
  }
  AddKey(list, "archivePrev", "<", {30, 240, 140, 80}, DialogKey()).onClick = [b] { b->Page(-1); };
  AddKey(list, "archiveNext", ">", {w - 170, 240, 140, 80}, DialogKey()).onClick = [b] {
    b->Page(1);
  };
  TextStyle small = row;
  small.size = 26;
  small.color = kLegend;
  small.h = HAlign::Center;
  b->pageText = &AddText(list, "archivePage", "", {180, 240, w - 360, 80}, small);

  Element& detail = panel.AddChild<Element>("archiveDetail");
  detail.SetRect(0, 0, w, h);
  detail.Hide();
  b->detailView = &detail;
  TextStyle head = row;
  head.color = kPanelText;
  b->detailHead = &AddText(detail, "archiveDetailHead", "", {30, h - 240, w - 60, 110}, head);
  auto& bar = detail.AddChild<ScrollBar>("archiveDetailBar");
  // The bar and the text share the same bottom and height (350 and 700). The text ends at x 864
  // and the bar starts at 884, so they never overlap.
  bar.SetRect(w - 76, 350, 26, h - 620);
  bar.SetColors(Color::Rgb(28, 30, 34), Color::Rgb(130, 136, 146));
  bar.raycastTarget = true;
  Label& words = AddText(detail, "archiveDetailText", "", {40, 350, w - 136, h - 620},
                         PanelText(30, kPanelText));
  words.BindScrollBar(&bar);
  // The label takes the pointer itself, for the three handlers below.
  words.raycastTarget = true;
  b->detailText = &words;
  // A press that does not scroll the lines plays the word pressed.
  words.onPointerDown = [b](const PointerEvent&) { b->pressMoved = false; };
  // Both axes are summed: a delta of (1, 1) still counts as a press, (2, 1) as a scroll. Once set,
  // the flag stays until the next pointer down, so moving back does not turn a scroll into a
  // press.
  words.onDrag = [b](const PointerEvent& e) {
    if (std::fabs(e.delta.x) + std::fabs(e.delta.y) > 2) b->pressMoved = true;
  };
  words.onPointerUp = [b](const PointerEvent& e) {
    if (!b->pressMoved) b->PressDetail(e.position);
  };
  AddKey(detail, "archiveBack", "BACK", {30, 240, 200, 80}, DialogKey()).onClick = [b] {
    b->ShowList();
  };
  b->recordingKey =
      &AddKey(detail, "archiveRecording", "RECORDING", {250, 240, 300, 80}, DialogKey());
  b->recordingKey->onClick = [b] { b->OpenRecording(); };
  b->packageKey =
      &AddKey(detail, "archivePackage", "PACKAGE", {w - 330, 240, 300, 80}, DialogKey());
  b->packageKey->onClick = [b] { b->Package(); };

  // Margins of 30 at each side and two gaps of 20 leave 860 for three keys, about 286.7 each. They
  // start near 30, 336.7 and 643.3, and the last ends at 930, which is w - 30.
  const float third = (w - 60 - 40) / 3;
  struct Format {
    const char* name;
    const char* legend;
    ExportFormat format;
  };
  int n = 0;
  for (Format f : {Format{"archiveCsv", "CSV", ExportFormat::Csv},
                   Format{"archiveJson", "JSON", ExportFormat::Json},
                   Format{"archiveText", "TEXT", ExportFormat::Text}}) {
    Button& formatKey =
        AddKey(panel, f.name, f.legend, {30 + n++ * (third + 20), 130, third, 84}, KeyLit());
    // Copies the format into the handler, since the loop variable is gone by the time the key is
    // pressed.
    formatKey.onClick = [b, format = f.format] { b->Export(format); };
    b->exportKeys.push_back(&formatKey);
  }
  // While an export runs: its progress and a key to stop it, where the format keys were.
  const float cancelW = 240;
  // The track runs from x 30 to 670 and the cancel key from 690 to 930, together as wide as the
  // three format keys. Both are centred on y 172.
  Image& track =
      AddBox(panel, "archiveProgress", {30, 148, w - 80 - cancelW, 48}, Color::Rgb(28, 30, 34), 8);
  track.SetOutline(kKeyEdge, 2);
  auto& fill = track.AddChild<FillImage>("archiveProgressBar");
  // Inset by 4 on each side of the track, so its width must change with the track's: 640 there,
  // 632 here.
  fill.SetRect(4, 4, w - 88 - cancelW, 40);
  fill.SetColor(kKeyLitEdge);
  fill.SetShape(Shape::RoundedRect, 6);
  fill.SetFill(0);
  // Hidden along with the cancel key until an export runs, because both lie over the format keys.
  track.Hide();
  b->progress = &track;
  b->progressBar = &fill;
  b->cancelKey =
      &AddKey(panel, "archiveCancel", "CANCEL", {w - 30 - cancelW, 130, cancelW, 84}, DialogKey());
  b->cancelKey->onClick = [b] { b->CancelExport(); };
  b->cancelKey->Hide();
  // Two lines that never break inside a word: a file name stays whole.
  TextStyle note = small;
  note.h = HAlign::Left;
  note.size = 30;
  note.color = kPanelText;
  // Belongs to the panel, not to the list or detail view, so a message stays readable whichever of
  // them is shown. It ends at y 122, just under the keys at 130.
  b->status = &AddText(panel, "archiveStatus", "", {30, 22, w - 60, 100}, note);
  b->status->SetWrap(false);
}

}  // namespace keldrim
