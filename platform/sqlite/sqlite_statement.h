#pragma once
// Small helpers around prepared SQLite statements, shared by the store and the archive.
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace keldrim {

// Resets the statement when the scope ends so that no read lock or binding outlives a call.
class ResetOnExit {
 public:
  explicit ResetOnExit(sqlite3_stmt* statement) : statement_(statement) {}
  ~ResetOnExit() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;

 private:
  sqlite3_stmt* statement_;
};

// A statement finalized when the scope ends.
struct Statement {
  sqlite3_stmt* handle = nullptr;
  Statement() = default;
  ~Statement() { sqlite3_finalize(handle); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
};

inline int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  // An empty view may carry a null pointer, which SQLite would bind as NULL.
  const char* data = text.data() != nullptr ? text.data() : "";
  return sqlite3_bind_text64(statement, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// A text column of the current row; empty for NULL.
inline std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  int size = sqlite3_column_bytes(statement, column);
  return text != nullptr ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

// Opens `file` for reading only, even when SQLite cannot make its side files beside it
// (a full disk): then the file is read as it is, which holds every commit once no log
// lies beside it. Null with `error` set when that fails too.
sqlite3* OpenSqliteForReading(const std::filesystem::path& file, std::string& error);

}  // namespace keldrim
