// Any bytes as the store file: the store and the archive open it (or set it aside, or keep
// their values in memory), read and write it, and the export's reader reads it, without a
// crash or a read out of bounds. The first byte chooses whether the file comes with a log
// beside it (the rest split in two) and whether the writer thread is used.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "platform/sqlite/sqlite_archive.h"
#include "platform/sqlite/sqlite_store.h"
#include "platform/sqlite/sqlite_writer.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  keldrim::fuzz::QuietLog();
  using namespace keldrim;
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  ++data;
  --size;
  std::size_t mainBytes = size;
  if (mode & 1) mainBytes = size / 2;
  const auto file = fuzz::FreshFile("store.sqlite3", data, mainBytes);
  if (mode & 1) {
    std::ofstream(file.string() + "-wal", std::ios::binary)
        .write(reinterpret_cast<const char*>(data + mainBytes),
               static_cast<std::streamsize>(size - mainBytes));
  }
  {
    std::string error;
    if (auto reader = OpenSqliteArchiveForReading(file, error)) {
      reader->Records(std::nullopt);
      reader->Periods();
      reader->LastPeriod();
    }
  }
  std::unique_ptr<SqliteWriter> writer;
  SqliteOpenOptions options;
  options.busyTimeout = std::chrono::milliseconds(0);
  if (mode & 2)
    options.writer = (writer = std::make_unique<SqliteWriter>(file, options.busyTimeout)).get();
  auto store = OpenSqliteStore(file, options);
  const std::string history = store->GetString("All_History", "");
  auto archive = OpenSqliteArchive(file, options);
  const std::int64_t last = archive->LastPeriod();
  archive->Periods();
  archive->Records(last);
  ArchiveRecord record;
  record.period = last + 1;
  record.kind = RecordKind::PowerOn;
  record.text = "Session: fuzz\n***SYSTEM ON***";
  archive->Append(record);
  store->SetString("All_History", history + record.text + "\n");
  archive->Tidy();
  if (writer) writer->Flush();
  archive->Records(std::nullopt);
  return 0;
}
