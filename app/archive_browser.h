#pragma once
// The archive browser: on-periods newest first a page at a time, each opened to its words
// with their times, its recording when one was made, and export of one on-period or all of
// them into the documents folder, off the main thread with a progress bar and a CANCEL key.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/archive_export.h"
#include "app/session_package.h"
#include "platform/elements/button.h"
#include "platform/elements/fill_image.h"
#include "platform/elements/label.h"
#include "platform/runtime/component.h"

namespace keldrim {

class ArchiveBrowser : public Component {
 public:
  static constexpr int kRows = 6;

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
  Button* packageKey = nullptr;  // the open on-period as a session package
  std::vector<Button*> exportKeys;
  Element* progress = nullptr;  // the bar's track, with the bar inside
  FillImage* progressBar = nullptr;
  Button* cancelKey = nullptr;

  // 0: an export runs on a thread of its own. Otherwise it runs on the frame loop, this
  // many records a frame (stepping on the virtual clock).
  std::int64_t exportRecordsPerFrame = 0;

  void Open();
  void Close();
  void ShowList();
  void Page(int delta);
  void OpenRow(int row);
  void OpenRecording();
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
  std::unique_ptr<ExportJob> steppedJob_;
  std::unique_ptr<BackgroundExport> background_;
  std::unique_ptr<BackgroundPackage> packaging_;
  std::filesystem::path lastExport_;
  bool unseenResult_ = false;  // an export ended while the panel was closed
};

}  // namespace keldrim
