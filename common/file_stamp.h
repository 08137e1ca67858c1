#pragma once
// What tells a file's versions apart without opening it: its size and last-write time, both known
// to the file system alone.

#include <cstdint>
#include <optional>
#include <string>

namespace fennow {

struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t lastWrite = 0;  // 100 ns units on the system's wall clock

  bool operator==(const FileStamp&) const = default;
};

// None when the file is missing or cannot be looked at.
std::optional<FileStamp> StampOf(const std::wstring& path);

// The wall clock that lastWrite counts on.
std::int64_t FileClockNow();

}  // namespace fennow
