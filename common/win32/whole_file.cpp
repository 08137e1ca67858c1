#include "common/whole_file.h"

#include <windows.h>

#include <algorithm>

namespace fennow {
namespace {

HANDLE Handle(const HeldFile& file) { return reinterpret_cast<HANDLE>(file.get()); }

HeldFile Held(HANDLE handle) { return HeldFile(reinterpret_cast<std::intptr_t>(handle)); }

constexpr DWORD kChunk = 1u << 30;

// On failure the last error tells why.
bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kChunk));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), size, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

WriteOutcome OutcomeOf(DWORD error) {
  switch (error) {
    case ERROR_WRITE_PROTECT:
      return WriteOutcome::kReadOnly;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return WriteOutcome::kAccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return WriteOutcome::kDiskFull;
    default:
      return WriteOutcome::kFailed;
  }
}

// A reader that opened the file without FILE_SHARE_DELETE (an exporter serving it, a virus
// scanner) keeps it from being replaced until it closes it, which takes milliseconds.
constexpr int kReplaceTries = 10;
constexpr DWORD kReplacePauseMilliseconds = 20;

bool MoveOverHeldFile(const std::wstring& from, const std::wstring& to) {
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    const DWORD error = GetLastError();
    if (attempt == kReplaceTries ||
        (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)) {
      return false;
    }
    Sleep(kReplacePauseMilliseconds);
  }
}

// Windows refuses to replace a read-only file; the check makes that hold where the system would
// let an administrator through (Wine running as root).
bool IsReadOnly(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

}  // namespace

bool HeldFile::Close() {
  if (!open()) return true;
  return CloseHandle(reinterpret_cast<HANDLE>(std::exchange(handle_, kNone))) != FALSE;
}

FileReader::FileReader(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A folder opens only with backup semantics; a file opened by another program without
    // sharing gives a sharing violation instead.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      outcome_ = ReadOutcome::kMissing;
    } else {
      outcome_ =
          KindOf(path) == PathKind::kFolder ? ReadOutcome::kNotAFile : ReadOutcome::kUnreadable;
    }
    return;
  }
  file_ = Held(file);
  LARGE_INTEGER size{};
  if (GetFileType(file) != FILE_TYPE_DISK) {
    outcome_ = ReadOutcome::kNotAFile;
  } else if (!GetFileSizeEx(file, &size)) {
    outcome_ = ReadOutcome::kUnreadable;
  } else {
    outcome_ = ReadOutcome::kRead;
    size_ = static_cast<std::uint64_t>(size.QuadPart);
  }
}

std::int64_t FileReader::ReadAt(std::uint64_t offset, std::size_t size, std::string& into) {
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
  const std::size_t at = into.size();
  into.resize(at + want);
  // The offset goes with the read: a synchronous handle reads there and waits for the bytes.
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(offset);
  place.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD n = 0;
  const bool read = ReadFile(Handle(file_), into.data() + at, want, &n, &place) != FALSE ||
                    GetLastError() == ERROR_HANDLE_EOF;
  into.resize(at + (read ? n : 0));
  return read ? std::int64_t{n} : -1;
}

FileReplacement::FileReplacement(const std::wstring& path) : path_(path) {
  if (IsReadOnly(path)) {
    outcome_ = WriteOutcome::kReadOnly;
    return;
  }
  const std::wstring temporary = path + std::wstring(kTemporarySuffix);
  const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    outcome_ = OutcomeOf(GetLastError());
    return;
  }
  file_ = Held(file);
}

FileReplacement::~FileReplacement() { Discard(); }

void FileReplacement::Discard() {
  if (!file_.open()) return;
  file_.Close();
  DeleteFileW((path_ + std::wstring(kTemporarySuffix)).c_str());
}

bool FileReplacement::Write(std::string_view bytes) {
  if (outcome_ != WriteOutcome::kWritten) return false;
  if (WriteAll(Handle(file_), bytes)) return true;
  outcome_ = OutcomeOf(GetLastError());
  return false;
}

WriteOutcome FileReplacement::Commit() {
  if (outcome_ != WriteOutcome::kWritten) {
    Discard();
    return outcome_;
  }
  const std::wstring temporary = path_ + std::wstring(kTemporarySuffix);
  if (FlushFileBuffers(Handle(file_)) && file_.Close() && MoveOverHeldFile(temporary, path_)) {
    return WriteOutcome::kWritten;
  }
  outcome_ = OutcomeOf(GetLastError());  // of the step that failed, before the clean-up
  file_.Close();
  DeleteFileW(temporary.c_str());
  return outcome_;
}

WriteOutcome RecordAppender::Open() {
  if (IsReadOnly(path_)) return WriteOutcome::kReadOnly;
  // Readers may look while it grows; nobody else writes, renames or deletes it while it is held.
  const HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return OutcomeOf(GetLastError());
  file_ = Held(file);
  LARGE_INTEGER size{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
    Close();
    return WriteOutcome::kFailed;
  }
  const auto length = static_cast<std::uint64_t>(size.QuadPart);
  size_ = length / unit_ * unit_;
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size_);
  if (!SetFilePointerEx(file, end, nullptr, FILE_BEGIN) ||
      (size_ != length && !SetEndOfFile(file))) {
    const DWORD error = GetLastError();
    Close();
    return OutcomeOf(error);
  }
  return WriteOutcome::kWritten;
}

Appended RecordAppender::Append(std::string_view bytes) {
  if (!file_.open()) {
    const WriteOutcome opened = Open();
    if (opened != WriteOutcome::kWritten) return {opened, size_};
  } else {
    // Asked of the handle, which costs no trip to the path: only the attribute can have changed.
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(Handle(file_), FileBasicInfo, &basic, sizeof basic)) {
      Close();
      return {WriteOutcome::kFailed, size_};
    }
    if ((basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
      Close();
      return {WriteOutcome::kReadOnly, size_};
    }
  }
  const HANDLE file = Handle(file_);
  if (!WriteAll(file, bytes)) {
    const DWORD error = GetLastError();  // of the write, before the cut
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size_);
    SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    Close();
    return {OutcomeOf(error), size_};
  }
  size_ += bytes.size();
  return {WriteOutcome::kWritten, size_};
}

// Held without FILE_SHARE_DELETE, the file cannot be moved, deleted or replaced meanwhile.
bool RecordAppender::Lost() const { return false; }

void RecordAppender::Close() { file_.Close(); }

bool RenameFile(const std::wstring& from, const std::wstring& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
}

PathKind KindOf(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kNothing;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::kFolder;
  return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? PathKind::kOther : PathKind::kFile;
}

}  // namespace fennow
