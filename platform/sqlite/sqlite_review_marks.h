#pragma once
// Reviewers' marks kept as the table review_marks of the app's SQLite file.
#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/services/review_marks.h"

namespace keldrim {

// Opens (creating when missing) the marks table in the store file; a file that cannot be
// used gives marks in memory (a warning logged). Never returns null.
std::unique_ptr<ReviewMarks> OpenSqliteReviewMarks(
    const std::filesystem::path& file,
    std::chrono::milliseconds busyTimeout = std::chrono::seconds(2));

// The marks of an existing file, read only (the file is left as it is); none when the file
// or its table is missing or unreadable.
std::unique_ptr<ReviewMarks> OpenSqliteReviewMarksForReading(const std::filesystem::path& file);

}  // namespace keldrim
