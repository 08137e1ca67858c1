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

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, so that a failing close is seen: some file systems report write errors only there.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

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
  const Descriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) ::fsync(folder.get());
}

// A file nobody may write: root could, but the program treats it as Windows treats a read-only one.
bool IsWriteProtected(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

FileContents ReadWholeFile(const std::wstring& path) { return ReadFileEnd(path, UINT64_MAX); }

FileContents ReadFileEnd(const std::wstring& path, std::uint64_t most) {
  // Without O_NONBLOCK the open of a pipe would wait for a writer.
  const Descriptor file(::open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    return {errno == ENOENT || errno == ENOTDIR ? ReadOutcome::kMissing : ReadOutcome::kUnreadable,
            {}};
  }
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return {ReadOutcome::kUnreadable, {}, 0};
  if (!S_ISREG(st.st_mode)) return {ReadOutcome::kNotAFile, {}, 0};
  FileContents contents{ReadOutcome::kRead, {}, 0};
  const auto whole = static_cast<std::uint64_t>(st.st_size);
  if (whole > most) {
    contents.from = whole - most;
    if (::lseek(file.get(), static_cast<off_t>(contents.from), SEEK_SET) < 0) {
      return {ReadOutcome::kUnreadable, {}, 0};
    }
  }
  std::size_t want = static_cast<std::size_t>(whole - contents.from);
  for (;;) {
    want = std::max<std::size_t>(want, 65536);
    const std::size_t at = contents.bytes.size();
    contents.bytes.resize(at + want);
    const ssize_t n = ::read(file.get(), contents.bytes.data() + at, want);
    if (n < 0 && errno == EINTR) {
      contents.bytes.resize(at);
      continue;
    }
    if (n < 0) return {ReadOutcome::kUnreadable, {}, 0};
    contents.bytes.resize(at + static_cast<std::size_t>(n));
    if (n == 0) return contents;
    want = 0;
  }
}

WriteOutcome ReplaceWholeFile(const std::wstring& path, std::string_view bytes) {
  const std::string target = NativePath(path);
  if (IsWriteProtected(target)) return WriteOutcome::kReadOnly;
  const std::string temporary = NativePath(path + std::wstring(kTemporarySuffix));
  Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (file.get() < 0) return OutcomeOf(errno);
  if (WriteAll(file.get(), bytes) && ::fsync(file.get()) == 0 && file.Close() &&
      ::rename(temporary.c_str(), target.c_str()) == 0) {
    SyncFolderOf(target);
    return WriteOutcome::kWritten;
  }
  const int error = errno;  // of the step that failed, before the clean-up
  ::unlink(temporary.c_str());
  return OutcomeOf(error);
}

Appended AppendRecords(const std::wstring& path, std::size_t unit, std::string_view bytes) {
  // A cycle appends every time: the fewest calls, the write-protection asked only of what is open
  // (root opens a protected file) or of a refused open.
  const std::string target = NativePath(path);
  const Descriptor file(
      ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644));
  if (file.get() < 0) {
    const int error = errno;
    return {IsWriteProtected(target) ? WriteOutcome::kReadOnly : OutcomeOf(error), 0};
  }
  struct stat st {};
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {WriteOutcome::kFailed, 0};
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return {WriteOutcome::kReadOnly, 0};
  const auto whole = static_cast<std::uint64_t>(st.st_size) / unit * unit;
  if (whole != static_cast<std::uint64_t>(st.st_size) &&
      ::ftruncate(file.get(), static_cast<off_t>(whole)) != 0) {
    return {OutcomeOf(errno), static_cast<std::uint64_t>(st.st_size)};
  }
  if (!WriteAll(file.get(), bytes)) {  // O_APPEND: at the end, where the cut left it
    const int error = errno;           // of the write, before the cut
    // A cut that fails too leaves a torn record, which the next append cuts first.
    if (::ftruncate(file.get(), static_cast<off_t>(whole)) != 0) return {OutcomeOf(error), 0};
    return {OutcomeOf(error), whole};
  }
  return {WriteOutcome::kWritten, whole + bytes.size()};
}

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
