/*
 * Gives a file's size and modification time, and the current time, with both times in 100 ns ticks
 * since the Unix epoch so that they can be compared.
 */
#include "common/file_stamp.h"

#include <sys/stat.h>

#include <ctime>

#include "common/utf8.h"

namespace fennow {
namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;

// Rounds down to a whole tick: 199 ns count as 1.
std::int64_t Ticks(const timespec& t) { return t.tv_sec * kTicksPerSecond + t.tv_nsec / 100; }

}  // namespace

std::optional<FileStamp> StampOf(const std::wstring& path) {
  // The file system's UTF-8, whatever the locale.
  const std::string native = Utf8(path);
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_size), Ticks(st.st_mtim)};
}

std::int64_t FileClockNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return Ticks(now);
}

}  // namespace fennow
