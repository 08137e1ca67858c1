#pragma once
// Whole-file reads and replacements for the files the program keeps beside itself. A replacement
// lands completely or not at all: the new bytes go to a temporary file in the same folder, reach
// the disk, and then take the old file's place in one rename.

#include <optional>
#include <string>
#include <string_view>

namespace fennow {

// Beside the file it replaces; left over only by a replacement that was killed, and then
// overwritten by the next one.
inline constexpr std::wstring_view kTemporarySuffix = L".tmp";

// The file's bytes, or none when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::wstring& path);

// How a replacement ended, and when it failed, why, as far as the user can act on it.
enum class WriteOutcome {
  kWritten,
  kReadOnly,      // a write-protected file, medium or file system
  kAccessDenied,  // no rights to the file or its folder, or another program holds it
  kDiskFull,
  kFailed,  // anything else
};

// Puts bytes in the file's place, creating it when missing. A write-protected file is left alone,
// as is the old file after any failure; no temporary file stays behind either way.
WriteOutcome ReplaceWholeFile(const std::wstring& path, std::string_view bytes);

}  // namespace fennow
