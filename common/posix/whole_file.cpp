#include "common/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "common/utf8.h"

namespace fennow {
namespace {

// The UTF-8 the file system takes, whatever the locale (a wchar_t path would go through the
// locale and fail on its first non-ASCII character in the "C" locale).
std::string NativePath(const std::wstring& path) { return Utf8(path); }

int Fd(const HeldFile& file) { return static_cast<int>(file.get()); }

// On failure errno tells why.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

WriteOutcome OutcomeOf(int error) {
  switch (error) {
    case EROFS:
      return WriteOutcome::kReadOnly;
    case EACCES:
    case EPERM:
      return WriteOutcome::kAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return WriteOutcome::kDiskFull;
    default:
      return WriteOutcome::kFailed;
  }
}

// Makes the rename itself durable; the replacement has happened whatever this gives.
void SyncFolderOf(const std::string& path) {
  std::filesystem::path folderPath = std::filesystem::path(path).parent_path();
  if (folderPath.empty()) folderPath = ".";
  const HeldFile folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.open()) ::fsync(Fd(folder));
}

// A file nobody may write: root could, but the program treats it as Windows treats a read-only one.
bool IsWriteProtected(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool HeldFile::Close() {
  if (!open()) return true;
  return ::close(static_cast<int>(std::exchange(handle_, kNone))) == 0;
}

FileReader::FileReader(const std::wstring& path) {
  // Without O_NONBLOCK the open of a pipe would wait for a writer.
  const int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    outcome_ =
        errno == ENOENT || errno == ENOTDIR ? ReadOutcome::kMissing : ReadOutcome::kUnreadable;
    return;
  }
  file_ = HeldFile(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    outcome_ = ReadOutcome::kUnreadable;
  } else if (!S_ISREG(st.st_mode)) {
    outcome_ = ReadOutcome::kNotAFile;
  } else {
    outcome_ = ReadOutcome::kRead;
    size_ = static_cast<std::uint64_t>(st.st_size);
  }
}

std::int64_t FileReader::ReadAt(std::uint64_t offset, std::size_t size, std::string& into) {
  const std::size_t at = into.size();
  into.resize(at + size);
  ssize_t n = 0;
  do {
    n = ::pread(Fd(file_), into.data() + at, size, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  into.resize(at + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
  return n;
}

FileReplacement::FileReplacement(const std::wstring& path) : path_(path) {
  const std::string target = NativePath(path);
  if (IsWriteProtected(target)) {
    outcome_ = WriteOutcome::kReadOnly;
    return;
  }
  const std::string temporary = NativePath(path + std::wstring(kTemporarySuffix));
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    outcome_ = OutcomeOf(errno);
    return;
  }
  file_ = HeldFile(fd);
  // Only a file of ours: the name may lead elsewhere, to a device even.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) != 0644 &&
      ::fchmod(fd, 0644) != 0) {
    outcome_ = OutcomeOf(errno);
  }
}

FileReplacement::~FileReplacement() { Discard(); }

void FileReplacement::Discard() {
  if (!file_.open()) return;
  file_.Close();
  ::unlink(NativePath(path_ + std::wstring(kTemporarySuffix)).c_str());
}

bool FileReplacement::Write(std::string_view bytes) {
  if (outcome_ != WriteOutcome::kWritten) return false;
  if (WriteAll(Fd(file_), bytes)) return true;
  outcome_ = OutcomeOf(errno);
  return false;
}

WriteOutcome FileReplacement::Commit() {
  if (outcome_ != WriteOutcome::kWritten) {
    Discard();
    return outcome_;
  }
  const std::string target = NativePath(path_);
  const std::string temporary = NativePath(path_ + std::wstring(kTemporarySuffix));
  bool landed = ::fsync(Fd(file_)) == 0;
  int error = errno;
  if (!file_.Close() && landed) {
    landed = false;
    error = errno;
  }
  if (landed && ::rename(temporary.c_str(), target.c_str()) == 0) {
    SyncFolderOf(target);
    return WriteOutcome::kWritten;
  }
  if (landed) error = errno;  // of the rename, before the clean-up
  ::unlink(temporary.c_str());
  outcome_ = OutcomeOf(error);
  return outcome_;
}

WriteOutcome RecordAppender::Open() {
  const std::string target = NativePath(path_);
  const int fd =
      ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int error = errno;
    return IsWriteProtected(target) ? WriteOutcome::kReadOnly : OutcomeOf(error);
  }
  file_ = HeldFile(fd);
  return WriteOutcome::kWritten;
}

namespace {

// Whether the open file is still the one at the path.
bool HeldAtPath(int fd, const std::string& path) {
  struct stat held {};
  struct stat atPath {};
  return ::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::stat(path.c_str(), &atPath) == 0 &&
         atPath.st_dev == held.st_dev && atPath.st_ino == held.st_ino;
}

}  // namespace

bool RecordAppender::Lost() const {
  return file_.open() && !HeldAtPath(Fd(file_), NativePath(path_));
}

Appended RecordAppender::Append(std::string_view bytes) {
  // The write-protection and the length are asked of what is open (root opens a protected file);
  // a file that lost its last name meanwhile was deleted or replaced, and the path is opened
  // again. (One moved away keeps a name: Lost tells that, at the cost of a look at the path.)
  struct stat st {};
  const bool held = file_.open() && ::fstat(Fd(file_), &st) == 0 && st.st_nlink > 0;
  if (!held) {
    Close();
    const WriteOutcome outcome = Open();
    if (outcome != WriteOutcome::kWritten) return {outcome, size_};
    if (::fstat(Fd(file_), &st) != 0 || !S_ISREG(st.st_mode)) {
      Close();
      return {WriteOutcome::kFailed, size_};
    }
  }
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    Close();
    return {WriteOutcome::kReadOnly, size_};
  }
  const int fd = Fd(file_);
  size_ = static_cast<std::uint64_t>(st.st_size) / unit_ * unit_;
  if (size_ != static_cast<std::uint64_t>(st.st_size) &&
      ::ftruncate(fd, static_cast<off_t>(size_)) != 0) {
    const int error = errno;
    Close();
    return {OutcomeOf(error), size_};
  }
  if (!WriteAll(fd, bytes)) {  // O_APPEND: at the end, where the cut left it
    const int error = errno;   // of the write, before the cut
    // A cut that fails too leaves a torn record, which the next append cuts first.
    const bool cut = ::ftruncate(fd, static_cast<off_t>(size_)) == 0;
    Close();
    return {OutcomeOf(error), cut ? size_ : 0};
  }
  size_ += bytes.size();
  return {WriteOutcome::kWritten, size_};
}

void RecordAppender::Close() { file_.Close(); }

bool RenameFile(const std::wstring& from, const std::wstring& to) {
  // link() refuses an existing name, as rename() would not; the old name goes only once the new
  // one stands. A file system without links gets a rename to a name that is free.
  const std::string source = NativePath(from);
  const std::string target = NativePath(to);
  if (::link(source.c_str(), target.c_str()) == 0) {
    ::unlink(source.c_str());
  } else if (errno == EEXIST || ::access(target.c_str(), F_OK) == 0 || errno != ENOENT ||
             ::rename(source.c_str(), target.c_str()) != 0) {
    return false;
  }
  SyncFolderOf(source);
  return true;
}

PathKind KindOf(const std::wstring& path) {
  struct stat st {};
  if (::stat(NativePath(path).c_str(), &st) != 0) return PathKind::kNothing;
  if (S_ISREG(st.st_mode)) return PathKind::kFile;
  return S_ISDIR(st.st_mode) ? PathKind::kFolder : PathKind::kOther;
}

}  // namespace fennow
