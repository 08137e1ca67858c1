#pragma once
// How reading and writing the files beside the program end, in the terms the user can act on.

#include <string_view>

namespace fennow {

// How a read ended: a file that is there but cannot be read is not the same as no file at all.
enum class ReadOutcome {
  kRead,
  kMissing,     // nothing at the path, or its folder is missing
  kNotAFile,    // a folder, a pipe or a device: nothing a whole-file read may take
  kUnreadable,  // there, but denied, held by another program, or failing to read
};

// How a replacement ended, and when it failed, why, as far as the user can act on it.
enum class WriteOutcome {
  kWritten,
  kReadOnly,      // a write-protected file, medium or file system
  kAccessDenied,  // no rights to the file or its folder, or another program holds it
  kDiskFull,
  kUnreadable,  // not tried: the file is there but could not be read, and may hold what we lack
  kFailed,      // anything else
};

// The ways a write fails, each once.
inline constexpr WriteOutcome kWriteFailures[] = {
    WriteOutcome::kReadOnly, WriteOutcome::kAccessDenied, WriteOutcome::kDiskFull,
    WriteOutcome::kUnreadable, WriteOutcome::kFailed};

// A failure's name where programs read it (a metric's label, a log line): read_only.
constexpr std::string_view OutcomeName(WriteOutcome outcome) {
  switch (outcome) {
    case WriteOutcome::kWritten:
      return "written";
    case WriteOutcome::kReadOnly:
      return "read_only";
    case WriteOutcome::kAccessDenied:
      return "access_denied";
    case WriteOutcome::kDiskFull:
      return "disk_full";
    case WriteOutcome::kUnreadable:
      return "unreadable";
    case WriteOutcome::kFailed:
      break;
  }
  return "failed";
}

}  // namespace fennow
