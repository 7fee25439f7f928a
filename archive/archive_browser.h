#pragma once
// The archive browser: on-periods newest first a page at a time, each opened to its words
// with their times, its recording when one was made, and export of one on-period or all of
// them into the documents folder, off the main thread with a progress bar and a CANCEL key.
// The app's builder makes its elements and hands in what lies outside the archive: the
// recording view, the files exports are written through, the settings a package records.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_export.h"
#include "evidence/session_package.h"
#include "platform/elements/button.h"
#include "platform/elements/fill_image.h"
#include "platform/elements/label.h"
#include "platform/runtime/component.h"

namespace keldrim {

class ArchiveBrowser : public Component {
 public:
  static constexpr int kRows = 6;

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
  Button* packageKey = nullptr;  // the open on-period as a session package
  std::vector<Button*> exportKeys;
  Element* progress = nullptr;  // the bar's track, with the bar inside
  FillImage* progressBar = nullptr;
  Button* cancelKey = nullptr;

  // 0: an export runs on a thread of its own. Otherwise it runs on the frame loop, this
  // many records a frame (stepping on the virtual clock).
  std::int64_t exportRecordsPerFrame = 0;
  bool pressMoved = false;  // the detail's lines were dragged since the press

  // Opens the view of recording `name` (as the recordings service lists it) for on-period
  // `period`, whose word records `words` (in order) its blind review marks.
  std::function<void(const std::string& name, std::int64_t period,
                     const std::vector<std::int64_t>& words)>
      openRecording;
  // Plays the open recording from its marker `word`.
  std::function<void(std::size_t word)> playRecordingFrom;
  // The atomic files exports are written through.
  AtomicFileMaker files;
  // The settings a package records, as the running app has them.
  std::function<PackageSettings()> packageSettings;
  // Called with the file an export saved (a browser hands it to the user as a download).
  std::function<void(const std::filesystem::path& file)> onSaved;

  void Open();
  void Close();
  void ShowList();
  void Page(int delta);
  void OpenRow(int row);
  void OpenRecording();
  // A press on the open on-period's lines at canvas point `at`: a word's line plays the
  // recording from that word.
  void PressDetail(Vec2 at);
  // Opens the recording at the open on-period's word `word` (in order) and plays from it.
  void PlayWord(std::size_t word);
  void Export(ExportFormat format);
  // The open on-period as a session package into the documents folder, on a thread of its
  // own, with the export's progress bar and CANCEL.
  void Package();
  void CancelExport();
  bool Exporting() const;
  // Waits until an export on its thread has ended (its result shows at the next frame).
  void WaitForExport();
  // The file the last export saved; empty when none did.
  const std::filesystem::path& LastExport() const { return lastExport_; }

  void Tick() override;
  void OnQuit() override;

 private:
  ExportJob* Job() const;
  void TickPackage();
  void ShowExporting(bool on);

  int page_ = 0;
  std::vector<PeriodSummary> periods_;  // of the page shown
  std::optional<std::int64_t> open_;
  std::optional<std::string> recording_;  // of the open on-period
  std::vector<std::int64_t> wordIds_;     // the open on-period's word records, in order
  // Where each line of the detail text starts (a byte offset), and its word (-1: none).
  std::vector<std::pair<std::size_t, int>> lineWords_;

  std::unique_ptr<ExportJob> steppedJob_;
  std::unique_ptr<BackgroundExport> background_;
  std::unique_ptr<BackgroundPackage> packaging_;
  std::filesystem::path lastExport_;
  bool unseenResult_ = false;  // an export ended while the panel was closed
};

}  // namespace keldrim
