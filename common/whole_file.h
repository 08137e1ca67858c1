#pragma once
// Whole-file reads and replacements for the files the program keeps beside itself. A replacement
// lands completely or not at all: the new bytes go to a temporary file in the same folder, reach
// the disk, and then take the old file's place in one rename.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/outcome.h"

namespace fennow {

// Beside the file it replaces; left over only by a replacement that was killed, and then
// overwritten by the next one.
inline constexpr std::wstring_view kTemporarySuffix = L".tmp";

struct FileContents {
  ReadOutcome outcome = ReadOutcome::kMissing;
  std::string bytes;  // empty unless read

  bool read() const { return outcome == ReadOutcome::kRead; }
};

// Never waits on a pipe or a device: anything but a regular file is refused before it is read.
// The size the file has when opened is read in one call; what another program appends meanwhile
// comes with the calls after, until one reads nothing.
FileContents ReadWholeFile(const std::wstring& path);

// A file held open through its system handle, the HANDLE or the descriptor, and closed with its
// holder.
class HeldFile {
 public:
  HeldFile() = default;
  explicit HeldFile(std::intptr_t handle) : handle_(handle) {}
  HeldFile(HeldFile&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}
  HeldFile& operator=(HeldFile&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, kNone);
    }
    return *this;
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile() { Close(); }

  bool open() const { return handle_ != kNone; }
  std::intptr_t get() const { return handle_; }
  // Closes it now, so that a failing close is seen (some file systems report write errors only
  // there): true when it closed, or nothing was open.
  bool Close();

 private:
  static constexpr std::intptr_t kNone = -1;  // neither a HANDLE nor a descriptor
  std::intptr_t handle_ = kNone;
};

// A file read piece by piece through one handle, as ReadWholeFile would open it: what it held
// when opened, also should it be replaced meanwhile.
class FileReader {
 public:
  explicit FileReader(const std::wstring& path);
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  ReadOutcome outcome() const { return outcome_; }
  std::uint64_t size() const { return size_; }  // when opened
  // Adds what the file holds from offset on, size bytes at most, to the end of into: how many, 0
  // at the file's end, -1 when the read fails.
  std::int64_t ReadAt(std::uint64_t offset, std::size_t size, std::string& into);

 private:
  HeldFile file_;
  ReadOutcome outcome_ = ReadOutcome::kMissing;
  std::uint64_t size_ = 0;
};

// Puts bytes in the file's place, creating it when missing. A write-protected file is left alone,
// as is the old file after any failure; no temporary file stays behind either way.
WriteOutcome ReplaceWholeFile(const std::wstring& path, std::string_view bytes);

// The same replacement written in pieces, for a file too large to hold in memory: the pieces go
// to the temporary file as they come and take the file's place only at Commit. Dropped before
// Commit, it leaves the old file and no temporary one. On Linux the file is readable by everyone
// (0644) whatever the umask: an exporter of another user serves the metrics file.
class FileReplacement {
 public:
  explicit FileReplacement(const std::wstring& path);
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();

  // False once a piece failed; Commit then says why.
  bool Write(std::string_view bytes);
  WriteOutcome Commit();

 private:
  void Discard();

  std::wstring path_;
  HeldFile file_;  // the temporary file
  WriteOutcome outcome_ = WriteOutcome::kWritten;
};

// How an append ended, and the file's length in bytes once it did.
struct Appended {
  WriteOutcome outcome = WriteOutcome::kWritten;
  std::uint64_t size = 0;
};

// A file that grows by whole records of unit bytes each, created when missing. A cycle appends
// every time, and opening costs more than the write, so the file stays open from the first append
// to Close. Meanwhile others may read it; on Windows nobody may write, rename or delete it, on
// Linux a file moved, deleted or renamed over is noticed and the path opened again. A
// write-protected file is left alone, also one protected while held.
class RecordAppender {
 public:
  RecordAppender(std::wstring path, std::size_t unit) : path_(std::move(path)), unit_(unit) {}
  RecordAppender(const RecordAppender&) = delete;
  RecordAppender& operator=(const RecordAppender&) = delete;

  // Adds bytes, whole records, at the end. A part of a record that a killed append left at the
  // end is cut first; an append that fails midway is cut back, so the file only ever grows by
  // whole records. Not flushed to the disk: a killed process loses nothing the system took, and a
  // flush would cost more than the cycle. After a failure the file is let go and opened again.
  Appended Append(std::string_view bytes);
  // Lets go of the file, so that it can be replaced.
  void Close();
  // The file held is no longer the one at the path (moved away, deleted or replaced, which only
  // Linux allows while it is held): the next append goes to the path's file, or makes one.
  bool Lost() const;

 private:
  // Opens the path, creating the file when missing.
  WriteOutcome Open();

  std::wstring path_;
  std::size_t unit_;
  HeldFile file_;
  std::uint64_t size_ = 0;  // the file's length, once whole records
};

// Gives the file a new name in the same folder, never replacing what is there already.
bool RenameFile(const std::wstring& from, const std::wstring& to);

enum class PathKind { kNothing, kFile, kFolder, kOther };

// What stands at a path, asked of the file system without opening it, so that a device is not
// acted on. kNothing also when it cannot be looked at. On Windows a device or pipe name gives
// kNothing or kFile: ReadWholeFile tells it by its handle's type.
PathKind KindOf(const std::wstring& path);

}  // namespace fennow
