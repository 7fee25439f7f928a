#pragma once
// Export of the session archive: CSV (RFC 4180, UTF-8, a header row), JSON, or plain text
// in the history text's own form, written atomically.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/archive.h"
#include "platform/services/culture.h"

namespace keldrim {

enum class ExportFormat { Csv, Json, Text };

// "csv", "json", "text"; nullopt for anything else.
std::optional<ExportFormat> ExportFormatFromName(std::string_view name);
std::string_view ExportExtension(ExportFormat format);

// "2026-12-24T01:02:03.456Z".
std::string UtcText(std::int64_t utcMillis);

// The records (oldest first) in one format. Text is each record followed by a line feed,
// as the history text holds them.
std::string ExportArchive(const std::vector<ArchiveRecord>& records, ExportFormat format);

// Writes `content` to a temporary file beside `file`, syncs it and renames it over `file`,
// so that `file` holds either its old content or all of the new. Empty on success, else
// what failed.
std::string WriteFileAtomically(const std::filesystem::path& file, std::string_view content);

// A dated name that no file in `folder` has yet, e.g.
// "keldrim-itc-2026-12-24-010203-period-7.csv" (all periods: no period part).
std::filesystem::path DatedExportFile(const std::filesystem::path& folder, ExportFormat format,
                                      const LocalDateTime& now, std::optional<std::int64_t> period);

// Exports one period or all into DocumentsDir()/keldrim-itc. Returns the file written, or
// nullopt with `error` set.
std::optional<std::filesystem::path> ExportToDocuments(SessionArchive& archive, ExportFormat format,
                                                       std::optional<std::int64_t> period,
                                                       const LocalDateTime& now,
                                                       std::string& error);

// `keldrim-itc --export FORMAT FILE`: every record to FILE ("-": `out`). Returns the exit
// code: 0, or 2 with a message on `err` for a bad format or a file that cannot be written.
int ExportCommand(SessionArchive& archive, const std::string& format, const std::string& file,
                  std::ostream& out, std::ostream& err);

}  // namespace keldrim
