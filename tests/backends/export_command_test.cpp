// `keldrim-itc --export` as a user runs it, on store files the app made: every record of a
// file read whole even when the disk is full, and a file that cannot be read refused with
// exit 1 and a message, never exported as an empty archive, never changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sqlite/sqlite_archive.h"
#include "platform/sqlite/sqlite_store.h"
#include "tests/common/file_bytes.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int code = -1;
  std::string out, err;
};

// The app binary with `args`; `fileSizeLimit` > 0 sets the child's file size limit (a full
// disk for every file it would grow). Its output comes through pipes, which no limit holds.
Ran RunApp(const std::vector<std::string>& args, rlim_t fileSizeLimit) {
  const std::string binary = std::string(KELDRIM_BINARY_DIR) + "/keldrim-itc";
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    if (fileSizeLimit > 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{fileSizeLimit, fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Ran run;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  for (int open = 2; open > 0;) {
    if (::poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
    run.code = WEXITSTATUS(status);
  return run;
}

TEST(ExportCommand, ReadsAFullDisksFileWholeAndRefusesOneItCannotRead) {
  TempDir dir;
  const fs::path data = dir.Path() / "data";
  const fs::path file = data / "store.sqlite3";
  {
    auto store = OpenSqliteStore(file);
    auto archive = OpenSqliteArchive(file);  // WAL, as the app leaves the file
    for (int i = 1; i <= 7; ++i) {
      ArchiveRecord r;
      r.period = 1;
      r.kind = i == 1 ? RecordKind::PowerOn : RecordKind::Word;
      r.word = "w" + std::to_string(i);
      r.text = "record " + std::to_string(i);
      ASSERT_TRUE(archive->Append(r));
    }
  }
  const std::string bytes = ReadFile(file);
  const std::vector<std::string> args = {"--data-dir", data.string(), "--export", "json", "-"};

  // No room for SQLite's side files: the seven records all the same.
  Ran full = RunApp(args, 1);
  EXPECT_EQ(full.code, 0) << full.err;
  for (int i = 1; i <= 7; ++i)
    EXPECT_NE(full.out.find("\"record " + std::to_string(i) + "\""), std::string::npos) << i;
  EXPECT_EQ(ReadFile(file), bytes);

  // A file that is no database: exit 1, a message, the file left as it is and not set aside.
  const fs::path other = dir.Path() / "other";
  fs::create_directories(other);
  std::ofstream(other / "store.sqlite3") << "someone's notes, not a database";
  Ran refused = RunApp({"--data-dir", other.string(), "--export", "csv", "-"}, 0);
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("cannot read the session archive"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(ReadFile(other / "store.sqlite3"), "someone's notes, not a database");
  EXPECT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace keldrim::test
