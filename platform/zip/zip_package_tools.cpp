/*
 * Builds the package tools from libzip and a SHA-256 stream. A writer gathers entries first and
 * does the real work in Close, which reads the sources, compresses and writes the file; until then
 * the added bytes and files must stay available. A reader lists the entries when it is opened and
 * then hands out one entry's content in chunks under a byte limit. Failures come back as false or
 * null, with the text kept in the object or given to the caller.
 */
#include "platform/zip/zip_package_tools.h"

#include <zip.h>

#include <vector>

#include "platform/nettle/sha256.h"
#include "platform/posix/posix_files.h"

namespace keldrim {
namespace {

// Returns a copy, because libzip's text belongs to the archive and does not outlive it.
std::string ZipError(zip_t* zip) { return zip_strerror(zip); }

// Owns the archive handle until Close, which ends it on success and failure alike; a writer
// destroyed without Close discards its entries and writes nothing.
class LibzipWriter final : public ZipWriter {
 public:
  explicit LibzipWriter(zip_t* zip) : zip_(zip) {}
  ~LibzipWriter() override {
    if (zip_ != nullptr) zip_discard(zip_);
  }
  LibzipWriter(const LibzipWriter&) = delete;
  LibzipWriter& operator=(const LibzipWriter&) = delete;

  bool AddBytes(const std::string& name, std::string bytes) override {
    // The zip copies nothing: the bytes are kept here until it is written.
    buffers_.push_back(std::make_unique<std::string>(std::move(bytes)));
    // Each string has its own allocation, so its bytes stay put when the vector grows; a short
    // string held directly in the vector would move and leave libzip with a stale pointer.
    const std::string& kept = *buffers_.back();
    zip_source_t* source = zip_source_buffer(zip_, kept.data(), kept.size(), 0);
    return Add(name, source, ZIP_CM_DEFLATE);
  }

  bool AddFile(const std::string& name, const std::filesystem::path& file,
               std::uint64_t bytes) override {
    zip_source_t* source = zip_source_file(zip_, file.c_str(), 0, static_cast<zip_int64_t>(bytes));
    // Sound compresses little: stored, so writing costs a copy.
    return Add(name, source, ZIP_CM_STORE);
  }

  bool Close(const std::function<bool(double)>& progress) override {
    // Only a pointer is kept, which is enough because the callbacks run inside zip_close, while
    // the caller's function still exists.
    progress_ = &progress;
    zip_register_progress_callback_with_state(
        zip_, 0.01,
        [](zip_t*, double done, void* self) {
          auto* w = static_cast<LibzipWriter*>(self);
          // Cancelling takes two steps: a false answer sets the flag here, and the cancel callback
          // below reports it to libzip, which then makes zip_close fail.
          if (!(*w->progress_)(done)) w->cancelled_ = true;
        },
        nullptr, this);
    zip_register_cancel_callback_with_state(
        zip_,
        [](zip_t*, void* self) { return static_cast<LibzipWriter*>(self)->cancelled_ ? 1 : 0; },
        nullptr, this);
    if (zip_close(zip_) == 0) {
      // A successful zip_close has freed the handle, so it is cleared to keep the destructor from
      // discarding it again.
      zip_ = nullptr;
      buffers_.clear();
      return true;
    }
    // The text must be taken before the discard frees the archive it comes from.
    error_ = cancelled_ ? "cancelled" : ZipError(zip_);
    zip_discard(zip_);  // removes what zip_close had begun
    zip_ = nullptr;
    return false;
  }

  std::string Error() const override { return error_; }

 private:
  bool Add(const std::string& name, zip_source_t* source, zip_int32_t method) {
    if (source == nullptr) {
      error_ = ZipError(zip_);
      return false;
    }
    const zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // libzip takes over the source only when the add succeeds; after a failure it is still ours
      // to free.
      zip_source_free(source);
      error_ = ZipError(zip_);
      return false;
    }
    zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index), method, 0);
    return true;
  }

  zip_t* zip_;
  std::vector<std::unique_ptr<std::string>> buffers_;
  const std::function<bool(double)>* progress_ = nullptr;
  bool cancelled_ = false;
  std::string error_;
};

class LibzipReader final : public ZipReader {
 public:
  explicit LibzipReader(zip_t* zip) : zip_(zip) {
    const zip_int64_t n = zip_get_num_entries(zip_, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
      zip_stat_t st;
      zip_stat_init(&st);
      // An entry that cannot be examined is skipped, so list positions can differ from archive
      // positions: if the second of three fails, indices_ holds 0 and 2.
      if (zip_stat_index(zip_, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
      ZipEntry& e = entries_.emplace_back();
      e.name = (st.valid & ZIP_STAT_NAME) ? st.name : "";
      // A size the archive does not give is listed as 0, which passes the first check in Read; the
      // running total there still applies.
      e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
      e.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
      indices_.push_back(static_cast<zip_uint64_t>(i));
    }
  }
  ~LibzipReader() override { zip_discard(zip_); }
  LibzipReader(const LibzipReader&) = delete;
  LibzipReader& operator=(const LibzipReader&) = delete;

  const std::vector<ZipEntry>& Entries() const override { return entries_; }

  // The limit is checked against the listed size and again against the bytes really unpacked. With
  // a cap of 100000 and full 65536-byte reads, the first chunk is delivered and the second, making
  // 131072, is refused. A caller may therefore have received data before false comes back, and
  // should use it only after true.
  bool Read(std::size_t index, std::uint64_t cap,
            const std::function<void(std::string_view)>& chunk) override {
    if (index >= entries_.size()) return Fail("no such entry");
    if (entries_[index].size > cap) return Fail("it claims more bytes than a package may hold");
    zip_file_t* file = zip_fopen_index(zip_, indices_[index], 0);
    if (file == nullptr) return Fail(ZipError(zip_));
    std::vector<char> buffer(64 * 1024);
    std::uint64_t total = 0;
    bool ok = true;
    for (;;) {
      const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
      if (got < 0) {
        // The message belongs to the open entry, so it is copied before zip_fclose.
        ok = Fail(zip_file_strerror(file));
        break;
      }
      if (got == 0) break;
      total += static_cast<std::uint64_t>(got);
      if (total > cap) {
        ok = Fail("it holds more bytes than a package may hold");
        break;
      }
      chunk(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    zip_fclose(file);
    return ok;
  }

  std::string Error() const override { return error_; }

 private:
  bool Fail(std::string why) {
    error_ = std::move(why);
    return false;
  }

  zip_t* zip_;
  std::vector<ZipEntry> entries_;
  std::vector<zip_uint64_t> indices_;
  std::string error_;
};

class NettleHasher final : public Sha256Hasher {
 public:
  void Update(std::string_view bytes) override { stream_.Update(bytes); }
  ChainHash Finish() override { return stream_.Finish(); }

 private:
  Sha256Stream stream_;
};

// A failed zip_open leaves only a code and no archive to ask, so a temporary error object supplies
// the text, copied before it is released.
std::string OpenError(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string out = zip_error_strerror(&error);
  zip_error_fini(&error);
  return out;
}

}  // namespace

PackageTools ZipPackageTools() {
  PackageTools tools;
  tools.createZip = [](const std::filesystem::path& file,
                       std::string& error) -> std::unique_ptr<ZipWriter> {
    int code = 0;
    // ZIP_EXCL makes this fail when the file already exists, so an existing package is not
    // overwritten.
    zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    if (zip == nullptr) {
      error = OpenError(code);
      return nullptr;
    }
    return std::make_unique<LibzipWriter>(zip);
  };
  tools.openZip = [](const std::filesystem::path& file,
                     std::string& error) -> std::unique_ptr<ZipReader> {
    int code = 0;
    // ZIP_CHECKCONS adds libzip's consistency checks, so an archive whose records disagree is
    // refused here, before a reader exists.
    zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (zip == nullptr) {
      error = OpenError(code);
      return nullptr;
    }
    return std::make_unique<LibzipReader>(zip);
  };
  tools.sha256 = [] { return std::make_unique<NettleHasher>(); };
  tools.sync = SyncPath;
  return tools;
}

}  // namespace keldrim
