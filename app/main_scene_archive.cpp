// The archive browser's panel and actions.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/archive_browser.h"
#include "app/archive_export.h"
#include "app/documents_dir.h"
#include "app/main_scene_parts.h"
#include "app/recording_view.h"
#include "app/skin.h"
#include "recording/recorder.h"
#include "review/kappa.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/web_page.h"
#endif

namespace keldrim {

using namespace skin;

namespace {

constexpr Box kArchivePanel{60, 470, 960, 1320};
constexpr int kRows = ArchiveBrowser::kRows;
#ifdef __EMSCRIPTEN__
constexpr std::int64_t kBrowserExportRecordsPerFrame = 2000;
#endif

// "3 min 12 s", from the first to the last record filed.
std::string DurationText(std::int64_t millis) {
  std::int64_t s = std::max<std::int64_t>(0, millis) / 1000;
  if (s < 60) return std::to_string(s) + " s";
  return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
}

std::string RowText(const PeriodSummary& p) {
  // One length, the one the history gives (the on time); a period without a power-off
  // record has none.
  const std::string length = p.complete && !p.onTime.empty() ? p.onTime : "not switched off";
  std::string line = p.date + " " + p.time + "   " + length + "   " + std::to_string(p.words) +
                     (p.words == 1 ? " word" : " words");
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

// "~/Documents/keldrim-itc", shortened from the left to `width` characters.
std::string FolderText(const std::filesystem::path& folder, std::size_t width) {
  std::string text = folder.string();
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') {
    const std::string prefix = std::string(home) + "/";
    if (text.starts_with(prefix)) text = "~/" + text.substr(prefix.size());
  }
  if (text.size() <= width) return text;
  std::size_t cut = text.size() - (width - 1);
  while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
  return "\xE2\x80\xA6" + text.substr(cut);
}

}  // namespace

void ArchiveBrowser::Open() {
  panel->Show();
  page_ = 0;
  ShowList();
  // An export that ended while the panel was closed keeps its notice until seen.
  if (!Exporting() && !unseenResult_) status->SetText(Svc().archive->Notice());
  unseenResult_ = false;
}

void ArchiveBrowser::Close() { panel->Hide(); }

void ArchiveBrowser::ShowList() {
  open_.reset();
  SessionArchive& archive = *Svc().archive;
  const std::int64_t count = archive.PeriodCount();
  const std::int64_t pages = std::max<std::int64_t>(1, (count + kRows - 1) / kRows);
  page_ = static_cast<int>(std::clamp<std::int64_t>(page_, 0, pages - 1));
  periods_ = archive.PeriodPage(static_cast<std::int64_t>(page_) * kRows, kRows);
  for (int i = 0; i < kRows; ++i) {
    const auto at = static_cast<std::size_t>(i);
    rows[at]->SetShown(at < periods_.size());
    if (at < periods_.size()) rowTexts[at]->SetText(RowText(periods_[at]));
  }
  pageText->SetText(count == 0 ? "No sessions archived yet"
                               : "Page " + std::to_string(page_ + 1) + " of " +
                                     std::to_string(pages) + "  (export: all)");
  detailView->Hide();
  listView->Show();
}

void ArchiveBrowser::Page(int delta) {
  page_ += delta;
  ShowList();
}

void ArchiveBrowser::OpenRow(int row) {
  const auto at = static_cast<std::size_t>(row);
  if (at >= periods_.size()) return;
  const PeriodSummary& p = periods_[at];
  open_ = p.period;
  std::string head = p.date + " " + p.time + "  (export: this session)\n" +
                     (p.session.empty() ? std::string("(no name)") : p.session);
  if (!p.location.empty()) head += "  -  " + p.location;
  std::replace(head.begin() + static_cast<std::ptrdiff_t>(head.find('\n')) + 1, head.end(), '\n',
               ' ');
  // The on time as the history gives it; else the time the records span, named as such.
  head += p.complete && !p.onTime.empty() ? "\nOn time " + p.onTime
                                          : "\nNot switched off; records over " +
                                                DurationText(p.lastUtcMillis - p.firstUtcMillis);
  detailHead->SetText(head);
  std::string lines;
  std::vector<ArchiveRecord> records = Svc().archive->Records(p.period);
  // The targets entered before the power-on (kept with its chain link), and what chance
  // gives for them.
  if (!records.empty() && records.front().kind == RecordKind::PowerOn) {
    for (const ChainLink& link : Svc().archive->ChainLinks(p.period))
      if (link.id == records.front().id) records.front().targets = link.targets;
  }
  if (std::string chance = ChanceLine(records); !chance.empty()) lines += chance + "\n\n";
  // The reviewers' agreement; then the records, where a word's line opens the recording at it.
  lines += AgreementText(Svc().reviewMarks->ForPeriod(p.period)) + "\n";
  wordIds_.clear();
  lineWords_.clear();
  for (const ArchiveRecord& r : records) {
    const bool word = r.kind == RecordKind::Word;
    lineWords_.emplace_back(lines.size(), word ? static_cast<int>(wordIds_.size()) : -1);
    if (word) wordIds_.push_back(r.id);
    lines += DetailLine(r) + "\n";
  }
  detailText->SetText(lines);
  if (ScrollBar* bar = detailText->Scroll()) bar->SetValue(1);  // from the top
  // Older on-periods stamped with the same moment come after this one in the list.
  const int same = Svc().archive->OlderPeriodsStartedWith(p);
  recording_ = RecordingOf(p, static_cast<std::size_t>(same), Svc().recordings, Svc().culture);
  recordingKey->SetShown(recording_.has_value());
  if (packageKey) packageKey->SetShown(Svc().packaging != nullptr);
  listView->Hide();
  detailView->Show();
}

void ArchiveBrowser::OpenRecording() {
  if (!recording_) return;
  const ReviewedPeriod reviewed{open_.value_or(0), wordIds_};
  ShowRecording(*device, *recording_, &reviewed);
}

void ArchiveBrowser::PlayWord(std::size_t word) {
  if (!recording_ || word >= wordIds_.size()) return;
  OpenRecording();
  PlayRecordingFrom(*device, word);
}

void ArchiveBrowser::PressDetail(Vec2 at) {
  const Label& text = *detailText;
  const RectTransform& r = text.Rect();
  const float row = std::max(text.FontSize() * text.LineSpacing(), 1e-3f);
  const float fromTop = (1 - r.pivot.y) * r.h - text.ScreenToLocal(at).y;
  if (fromTop < 0) return;
  const std::size_t n = text.LineCount(), visible = text.VisibleLines();
  std::size_t first = 0;
  if (n > visible && text.Scroll())
    first = static_cast<std::size_t>(std::lround((1 - text.Scroll()->Value()) * (n - visible)));
  const std::size_t line = first + static_cast<std::size_t>(fromTop / row);
  if (line >= n) return;
  // The record whose text the line is (a long line wraps onto several).
  const std::size_t offset = text.LineStarts()[line];
  auto it = std::upper_bound(lineWords_.begin(), lineWords_.end(), offset,
                             [](std::size_t o, const auto& l) { return o < l.first; });
  if (it == lineWords_.begin()) return;
  const int word = std::prev(it)->second;
  if (word >= 0) PlayWord(static_cast<std::size_t>(word));
}

void ArchiveBrowser::Export(ExportFormat format) {
  if (Exporting()) return;
  auto job = ExportJob::IntoFolder(Svc().archive->Reader(open_), format,
                                   DocumentsDir() / "keldrim-itc", Svc().clock->Now(), open_);
#ifdef __EMSCRIPTEN__
  // The browser build has no threads: the export is written a slice a frame.
  if (exportRecordsPerFrame <= 0) exportRecordsPerFrame = kBrowserExportRecordsPerFrame;
#endif
  if (exportRecordsPerFrame > 0)
    steppedJob_ = std::move(job);
  else
    background_ = std::make_unique<BackgroundExport>(std::move(job));
  progressBar->SetFill(0);
  status->SetText("Exporting" + std::string(open_ ? " this session" : " all sessions"));
  ShowExporting(true);
}

void ArchiveBrowser::Package() {
  if (Exporting() || !open_ || Svc().packaging == nullptr) return;
  const PackageTools& tools = *Svc().packaging;
  auto source = GatherPackage(*Svc().archive, Svc().reviewMarks, *open_, tools.recordings,
                              CurrentPackageSettings(Svc()));
  if (!source) return;
  const std::filesystem::path folder = DocumentsDir() / "keldrim-itc";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string name = PackageFileName(*source);
  std::filesystem::path file = folder / name;
  // A name no file has yet: "-2", "-3", ... before the extension.
  for (int n = 2; std::filesystem::exists(file, ec) && n < 1000; ++n)
    file = folder / (name.substr(0, name.size() - 4) + "-" + std::to_string(n) + ".zip");
  packaging_ = std::make_unique<BackgroundPackage>(
      std::make_unique<PackageJob>(tools, std::move(*source), file));
  progressBar->SetFill(0);
  status->SetText("Packaging this session");
  ShowExporting(true);
}

void ArchiveBrowser::CancelExport() {
  if (ExportJob* job = Job()) job->Cancel();
  if (packaging_) packaging_->Job().Cancel();
}

bool ArchiveBrowser::Exporting() const { return Job() != nullptr || packaging_ != nullptr; }

void ArchiveBrowser::WaitForExport() {
  if (background_) background_->Wait();
  if (packaging_) packaging_->Wait();
}

void ArchiveBrowser::TickPackage() {
  PackageJob& job = packaging_->Job();
  if (job.GetState() == PackageJob::State::Running) {
    progressBar->SetFill(static_cast<float>(job.Progress()));
    status->SetText("Packaging: " + std::to_string(static_cast<int>(job.Progress() * 100)) + "%");
    return;
  }
  packaging_->Wait();
  switch (job.GetState()) {
    case PackageJob::State::Saved:
      lastExport_ = job.File();
      status->SetText("Saved: " + lastExport_.filename().string() + "\nin " +
                      FolderText(lastExport_.parent_path(), 56));
      break;
    case PackageJob::State::Cancelled:
      status->SetText("Packaging cancelled: no file was written");
      break;
    default:
      status->SetText("Not packaged: " + job.Error());
  }
  packaging_.reset();
  ShowExporting(false);
  unseenResult_ = !panel->IsShown();
}

ExportJob* ArchiveBrowser::Job() const {
  if (steppedJob_) return steppedJob_.get();
  return background_ ? &background_->Job() : nullptr;
}

void ArchiveBrowser::ShowExporting(bool on) {
  for (Button* key : exportKeys) key->SetShown(!on);
  if (packageKey) packageKey->SetInteractable(!on);
  progress->SetShown(on);
  cancelKey->SetShown(on);
}

void ArchiveBrowser::Tick() {
  if (packaging_) {
    TickPackage();
    return;
  }
  if (steppedJob_) steppedJob_->Step(exportRecordsPerFrame);
  ExportJob* job = Job();
  if (job == nullptr) return;
  const std::int64_t total = job->Total(), written = job->Written();
  if (job->GetState() == ExportJob::State::Running) {
    progressBar->SetFill(
        total > 0 ? static_cast<float>(static_cast<double>(written) / static_cast<double>(total))
                  : 0.f);
    if (total >= 0)
      status->SetText("Exporting: " + std::to_string(written) + " of " + std::to_string(total) +
                      (total == 1 ? " record" : " records"));
    return;
  }
  switch (job->GetState()) {
    case ExportJob::State::Saved:
      lastExport_ = job->File();
      // The name on a line of its own, whole; the folder under it.
      status->SetText("Saved: " + lastExport_.filename().string() + "\nin " +
                      FolderText(lastExport_.parent_path(), 56));
#ifdef __EMSCRIPTEN__
      // In a browser the folder is the page's own: the file goes to the user as a download.
      web::DownloadFile(lastExport_);
#endif
      break;
    case ExportJob::State::Cancelled:
      status->SetText("Export cancelled: no file was written");
      break;
    default:
      status->SetText("Not exported: " + job->Error());
  }
  steppedJob_.reset();
  background_.reset();
  ShowExporting(false);
  unseenResult_ = !panel->IsShown();
}

void ArchiveBrowser::OnQuit() {
  // A quit in the middle of an export leaves no partial file behind.
  steppedJob_.reset();
  background_.reset();
  packaging_.reset();
}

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
  // A press that does not scroll the lines plays the word pressed.
  words.onPointerDown = [b](const PointerEvent&) { b->pressMoved = false; };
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
    formatKey.onClick = [b, format = f.format] { b->Export(format); };
    b->exportKeys.push_back(&formatKey);
  }
  // While an export runs: its progress and a key to stop it, where the format keys were.
  const float cancelW = 240;
  Image& track =
      AddBox(panel, "archiveProgress", {30, 148, w - 80 - cancelW, 48}, Color::Rgb(28, 30, 34), 8);
  track.SetOutline(kKeyEdge, 2);
  auto& fill = track.AddChild<FillImage>("archiveProgressBar");
  fill.SetRect(4, 4, w - 88 - cancelW, 40);
  fill.SetColor(kKeyLitEdge);
  fill.SetShape(Shape::RoundedRect, 6);
  fill.SetFill(0);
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
  b->status = &AddText(panel, "archiveStatus", "", {30, 22, w - 60, 100}, note);
  b->status->SetWrap(false);
}

}  // namespace keldrim
