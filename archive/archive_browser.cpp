#include "archive/archive_browser.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_export.h"
#include "archive/documents_dir.h"
#include "platform/elements/scroll_bar.h"
#include "recording/recorder.h"
#include "review/kappa.h"

namespace keldrim {
namespace {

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
  if (!recording_ || !openRecording) return;
  openRecording(*recording_, open_.value_or(0), wordIds_);
}

void ArchiveBrowser::PlayWord(std::size_t word) {
  if (!recording_ || word >= wordIds_.size()) return;
  OpenRecording();
  if (playRecordingFrom) playRecordingFrom(word);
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
  auto job =
      ExportJob::IntoFolder(Svc().archive->Reader(open_), format, DocumentsDir() / "keldrim-itc",
                            Svc().clock->Now(), open_, files);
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
                              packageSettings ? packageSettings() : PackageSettings{});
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
      if (onSaved) onSaved(lastExport_);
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

}  // namespace keldrim
