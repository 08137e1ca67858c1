/*
 * Takes a file's size and last write time as one stamp, and gives the system time in the same
 * FILETIME ticks of 100 nanoseconds, so that the two times can be compared.
 */
#include "common/file_stamp.h"

#include <windows.h>

namespace fennow {
namespace {

std::int64_t Ticks(const FILETIME& t) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime);
}

}  // namespace

std::optional<FileStamp> StampOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // A path whose attributes cannot be read, a missing file among them, gives no stamp.
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  const std::uint64_t size =
      (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return FileStamp{size, Ticks(data.ftLastWriteTime)};
}

std::int64_t FileClockNow() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return Ticks(now);
}

}  // namespace fennow
