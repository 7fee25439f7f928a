// The archive browser: on-periods newest first, each opened to its words with their times,
// its recording when one was made, and export of one on-period or all of them into the
// documents folder.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/archive_export.h"
#include "app/main_scene_parts.h"
#include "app/recording_view.h"
#include "app/skin.h"
#include "companions/recorder.h"

namespace keldrim {

using namespace skin;

namespace {

constexpr Box kArchivePanel{60, 470, 960, 1320};
constexpr int kRows = 6;

// "3 min 12 s", from the first to the last record filed.
std::string DurationText(std::int64_t millis) {
  std::int64_t s = std::max<std::int64_t>(0, millis) / 1000;
  if (s < 60) return std::to_string(s) + " s";
  return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
}

std::string RowText(const PeriodSummary& p) {
  std::string line = p.date + " " + p.time + "   " +
                     DurationText(p.lastUtcMillis - p.firstUtcMillis) + (p.complete ? "" : "+") +
                     "   " + std::to_string(p.words) + (p.words == 1 ? " word" : " words");
  line += "\n" + (p.session.empty() ? std::string("(no name)") : p.session);
  if (!p.location.empty()) line += "  -  " + p.location;
  // Typed names may hold line feeds; a row keeps to two lines.
  std::replace(line.begin() + static_cast<std::ptrdiff_t>(line.find('\n')) + 1, line.end(), '\n',
               ' ');
  return line;
}

std::string DetailLine(const ArchiveRecord& r) {
  switch (r.kind) {
    case RecordKind::PowerOn:
      return r.time + "   switched on";
    case RecordKind::Word:
      return r.time + "   " + r.word;
    case RecordKind::PowerOff:
      return "switched off after " + r.text.substr(0, r.text.find('\n'));
  }
  return r.text;
}

LocalDateTime SecondsLater(const LocalDateTime& t, int seconds) {
  using namespace std::chrono;
  const sys_days day{year{t.year} / t.month / t.day};
  const sys_seconds at =
      day + hours{t.hour} + minutes{t.minute} + std::chrono::seconds{t.second + seconds};
  const sys_days newDay = floor<days>(at);
  const year_month_day ymd{newDay};
  const hh_mm_ss hms{at - newDay};
  return {static_cast<int>(ymd.year()),
          static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day())),
          static_cast<int>(hms.hours().count()),
          static_cast<int>(hms.minutes().count()),
          static_cast<int>(hms.seconds().count())};
}

// The recording of on-period `p`: the recorder names it from the moment it began, the frame
// the power-on record is stamped in, so its start reads as the period's date and time in
// the culture, give or take a slow frame across a second. The nearest start wins; of
// on-periods begun in the same second (the clock set back) the `rank`-th oldest gets the
// `rank`-th oldest of their files.
std::optional<std::string> RecordingOf(const PeriodSummary& p, std::size_t rank,
                                       RecordingFiles* files, const Culture& culture) {
  if (!files || p.time.empty()) return std::nullopt;
  std::vector<std::string> names = files->List();  // newest first
  for (int d : {0, -1, 1, -2, 2}) {
    std::size_t seen = 0;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
      const std::optional<LocalDateTime> began = RecordingStart(*name);
      if (!began) continue;
      const LocalDateTime t = SecondsLater(*began, d);
      if (FormatDate(t, culture) == p.date && FormatTimeLong(t, culture) == p.time &&
          seen++ == rank)
        return *name;
    }
  }
  return std::nullopt;
}

}  // namespace

// The browser's state and actions; the panel's keys call it.
class ArchiveBrowser : public Component {
 public:
  Element* device = nullptr;  // where the recording view opens
  Element* panel = nullptr;
  Element* listView = nullptr;
  Element* detailView = nullptr;
  std::vector<Button*> rows;
  std::vector<Label*> rowTexts;
  Label* pageText = nullptr;
  Label* detailHead = nullptr;
  Label* detailText = nullptr;
  Label* status = nullptr;
  Button* recordingKey = nullptr;

  void Open() {
    panel->Show();
    page_ = 0;
    ShowList();
    status->SetText(Svc().archive->Notice());
  }
  void Close() { panel->Hide(); }

  void ShowList() {
    open_.reset();
    periods_ = Svc().archive->Periods();
    int pages = std::max(1, static_cast<int>((periods_.size() + kRows - 1) / kRows));
    page_ = std::clamp(page_, 0, pages - 1);
    for (int i = 0; i < kRows; ++i) {
      std::size_t at = static_cast<std::size_t>(page_ * kRows + i);
      rows[i]->SetShown(at < periods_.size());
      if (at < periods_.size()) rowTexts[i]->SetText(RowText(periods_[at]));
    }
    pageText->SetText(periods_.empty() ? "No sessions archived yet"
                                       : "Page " + std::to_string(page_ + 1) + " of " +
                                             std::to_string(pages) + "  (export: all)");
    detailView->Hide();
    listView->Show();
  }
  void Page(int delta) {
    page_ += delta;
    ShowList();
  }
  void OpenRow(int row) {
    std::size_t at = static_cast<std::size_t>(page_ * kRows + row);
    if (at >= periods_.size()) return;
    const PeriodSummary& p = periods_[at];
    open_ = p.period;
    std::string head = p.date + " " + p.time + "  (export: this session)\n" +
                       (p.session.empty() ? std::string("(no name)") : p.session);
    if (!p.location.empty()) head += "  -  " + p.location;
    detailHead->SetText(head);
    std::string lines;
    for (const ArchiveRecord& r : Svc().archive->Records(p.period)) lines += DetailLine(r) + "\n";
    detailText->SetText(lines);
    if (ScrollBar* bar = detailText->Scroll()) bar->SetValue(1);  // from the top
    // Older on-periods stamped with the same moment come after this one in the list.
    const auto same = std::count_if(
        periods_.begin() + static_cast<std::ptrdiff_t>(at) + 1, periods_.end(),
        [&p](const PeriodSummary& q) { return q.date == p.date && q.time == p.time; });
    recording_ = RecordingOf(p, static_cast<std::size_t>(same), Svc().recordings, Svc().culture);
    recordingKey->SetShown(recording_.has_value());
    listView->Hide();
    detailView->Show();
  }
  void OpenRecording() {
    if (recording_) ShowRecording(*device, *recording_);
  }
  void Export(ExportFormat format) {
    std::string error;
    std::optional<std::filesystem::path> file =
        ExportToDocuments(*Svc().archive, format, open_, Svc().clock->Now(), error);
    status->SetText(file ? "Saved to " + file->string() : "Not exported: " + error);
  }

 private:
  int page_ = 0;
  std::vector<PeriodSummary> periods_;
  std::optional<std::int64_t> open_;
  std::optional<std::string> recording_;  // of the open on-period
};

void AddArchiveKey(MainSceneParts& p, Element& moreMenu, Box key) {
  MenuController1* m = &p.menu;
  auto& holder = p.device.AddChild<Element>("archiveBrowser");
  ArchiveBrowser* b = &holder.AddComponent<ArchiveBrowser>();
  b->device = &p.device;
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
  list.SetRect(0, 0, w, h);
  b->listView = &list;
  for (int i = 0; i < kRows; ++i) {
    std::string name = "archiveRow" + std::to_string(i);
    Button& rowKey = AddKey(list, name, "", {30, h - 250 - i * 130.f, w - 60, 116}, DialogKey());
    rowKey.onClick = [b, i] { b->OpenRow(i); };
    b->rows.push_back(&rowKey);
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
  bar.SetRect(w - 76, 350, 26, h - 620);
  bar.SetColors(Color::Rgb(28, 30, 34), Color::Rgb(130, 136, 146));
  bar.raycastTarget = true;
  Label& words = AddText(detail, "archiveDetailText", "", {40, 350, w - 136, h - 620},
                         PanelText(30, kPanelText));
  words.BindScrollBar(&bar);
  words.raycastTarget = true;
  b->detailText = &words;
  AddKey(detail, "archiveBack", "BACK", {30, 240, 200, 80}, DialogKey()).onClick = [b] {
    b->ShowList();
  };
  b->recordingKey =
      &AddKey(detail, "archiveRecording", "RECORDING", {250, 240, 300, 80}, DialogKey());
  b->recordingKey->onClick = [b] { b->OpenRecording(); };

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
    AddKey(panel, f.name, f.legend, {30 + n++ * (third + 20), 130, third, 84}, KeyLit()).onClick =
        [b, format = f.format] { b->Export(format); };
  }
  TextStyle note = small;
  note.h = HAlign::Left;
  note.size = 24;
  b->status = &AddText(panel, "archiveStatus", "", {30, 24, w - 60, 96}, note);
  b->status->SetWrap(true);
}

}  // namespace keldrim
