#include "common/whole_file.h"

#include <algorithm>

namespace fennow {

FileContents ReadWholeFile(const std::wstring& path) {
  FileReader file(path);
  if (file.outcome() != ReadOutcome::kRead) return {file.outcome(), {}};
  // Room for the size it has now and for the read after, which tells the end or takes what was
  // appended meanwhile: growing the string for that one would copy all it holds.
  constexpr std::size_t kReadAfter = 65536;
  FileContents contents{ReadOutcome::kRead, {}};
  std::size_t want = static_cast<std::size_t>(file.size());
  contents.bytes.reserve(want + kReadAfter);
  for (;;) {
    const std::int64_t n =
        file.ReadAt(contents.bytes.size(), std::max(want, kReadAfter), contents.bytes);
    if (n < 0) return {ReadOutcome::kUnreadable, {}};
    if (n == 0) return contents;
    want = 0;
  }
}

WriteOutcome ReplaceWholeFile(const std::wstring& path, std::string_view bytes) {
  FileReplacement file(path);
  file.Write(bytes);
  return file.Commit();
}

}  // namespace fennow
