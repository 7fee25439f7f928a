// A 1-hour on-period (a word every 5 s, 16-bit mono WAV at 44100 Hz, 318 MB) packaged and
// verified, each against a baseline in the same run:
// - packaging: against copying the WAV's bytes to a new file and syncing it (what storing
//   it in the zip costs at the least) plus one SHA-256 pass over them;
// - --verify: against one SHA-256 pass over the WAV's bytes read from the file;
// - memory: the peak resident set of each step over the resident set before it, which
//   must not grow with the recording's length (the WAV is streamed, never held).
//   package_bench [SECONDS]   (default 3600)
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/common/measure.h"
#include "evidence/session_package.h"
#include "platform/nettle/sha256.h"
#include "platform/sqlite/sqlite_archive.h"
#include "platform/zip/zip_package_tools.h"
#include "recording/recorder.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

namespace fs = std::filesystem;
using bench::Clock;

struct Run {
  double seconds = 0, peakOverMb = 0;
};

Run Measure(const std::function<void()>& step) {
  bench::ResetPeakMemory();
  const double before = bench::ResidentMib();
  const auto start = Clock::now();
  step();
  return {bench::Seconds(Clock::now() - start), bench::PeakResidentMib() - before};
}

void DropCache(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

int Main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 3600;
  TempDir dir;
  const fs::path store = dir.Path() / "store.sqlite3";
  const fs::path recordings = dir.Path() / "recordings";
  fs::create_directories(recordings);
  const std::int64_t start = 1767322000000;
  {
    auto archive = OpenSqliteArchive(store);
    ArchiveRecord r;
    r.period = 1;
    r.session = "hour";
    r.date = "01/02/2026";
    r.seed = 1;
    r.kind = RecordKind::PowerOn;
    r.utcMillis = start;
    r.text = "on";
    archive->Append(r);
    r.kind = RecordKind::Word;
    for (int s = 5; s < seconds; s += 5) {
      r.word = "w" + std::to_string(s);
      r.text = "t: " + r.word;
      r.utcMillis = start + s * 1000;
      archive->Append(r);
    }
    r.kind = RecordKind::PowerOff;
    r.word.clear();
    r.utcMillis = start + seconds * 1000;
    archive->Append(r);
  }
  // The recording, written a second at a time.
  const std::time_t t = start / 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  const fs::path wav = recordings / (RecordingStem({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                                                    tm.tm_hour, tm.tm_min, tm.tm_sec}) +
                                     ".wav");
  {
    auto le = [](std::uint32_t v, int n) {
      std::string s;
      for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
      return s;
    };
    const std::uint32_t data = static_cast<std::uint32_t>(seconds) * 44100u * 2u;
    std::ofstream out(wav, std::ios::binary);
    out << "RIFF" << le(36 + data, 4) << "WAVE"
        << "fmt " << le(16, 4) << le(1, 2) << le(1, 2) << le(44100, 4) << le(88200, 4) << le(2, 2)
        << le(16, 2) << "data" << le(data, 4);
    std::string second(88200, '\0');
    for (int s = 0; s < seconds; ++s) {
      for (std::size_t i = 0; i < second.size(); ++i)
        second[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(s)) & 0xFF);
      out.write(second.data(), static_cast<std::streamsize>(second.size()));
    }
    nlohmann::json markers = {{"audio", wav.filename().string()}, {"rate", 44100}};
    markers["markers"] = nlohmann::json::array();
    for (int s = 5; s < seconds; s += 5)
      markers["markers"].push_back(
          {{"word", "w" + std::to_string(s)}, {"time", s - 0.5}, {"sample", (s * 44100) - 22050}});
    std::ofstream(fs::path(wav).replace_extension(".json")) << markers.dump();
  }
  const double wavMb = static_cast<double>(fs::file_size(wav)) / (1 << 20);

  // Baselines: the bytes copied and synced, then hashed; a hash pass alone.
  const fs::path copy = dir.Path() / "copy.wav";
  DropCache(wav);
  const Run copied = Measure([&] {
    std::ifstream in(wav, std::ios::binary);
    int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buffer(1 << 20);
    Sha256Stream hash;
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount()) {
      const auto n = static_cast<std::size_t>(in.gcount());
      hash.Update(std::string_view(buffer.data(), n));
      if (::write(fd, buffer.data(), n) != static_cast<ssize_t>(n)) break;
    }
    ::fsync(fd);
    ::close(fd);
    hash.Finish();
  });
  fs::remove(copy);
  DropCache(wav);
  const Run hashed = Measure([&] {
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    Sha256Stream hash;
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount())
      hash.Update(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
    hash.Finish();
  });

  const fs::path package = dir.Path() / "hour.zip";
  DropCache(wav);
  int code = 0;
  const Run packaged = Measure([&] {
    auto archive = OpenSqliteArchive(store);
    std::ostringstream out, err;
    code =
        PackageCommand(*archive, nullptr, ZipPackageTools(), 1, recordings, {}, package, out, err);
    if (code != 0) std::fprintf(stderr, "%s", err.str().c_str());
  });
  DropCache(package);
  std::string failure;
  VerifyReport report;
  const Run verified = Measure([&] {
    PackageTools tools = ZipPackageTools();
    failure = VerifyPackage(tools, package, report);
  });

  std::printf("package bench: %d s of recording (%.0f MB), %d markers\n", seconds, wavMb,
              report.markers);
  std::printf(
      "  package   %6.2f s  peak +%5.1f MB   %.2fx the copy+hash baseline (%.2f s, +%.1f MB)\n",
      packaged.seconds, packaged.peakOverMb, packaged.seconds / copied.seconds, copied.seconds,
      copied.peakOverMb);
  std::printf("  verify    %6.2f s  peak +%5.1f MB   %.2fx the hash baseline (%.2f s, +%.1f MB)\n",
              verified.seconds, verified.peakOverMb, verified.seconds / hashed.seconds,
              hashed.seconds, hashed.peakOverMb);
  std::printf("  package %s, verify %s\n", code == 0 ? "written" : "FAILED",
              failure.empty() ? "holds" : failure.c_str());
  return code == 0 && failure.empty() ? 0 : 1;
}

}  // namespace
}  // namespace keldrim::test

int main(int argc, char** argv) { return keldrim::test::Main(argc, argv); }
