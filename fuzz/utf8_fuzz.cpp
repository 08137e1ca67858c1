// Any bytes as a Linux command line or file name may hold them: Wide takes well-formed UTF-8 as
// the standard library's converter reads it, turns anything else into replacements that show, and
// its wide text always goes to UTF-8 and back unchanged.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::wstring wide = fennow::Wide(bytes);
  const std::string utf8 = fennow::Utf8(wide);
  FUZZ_CHECK(fennow::Wide(utf8) == wide);
  if (utf8 != bytes) {
    FUZZ_CHECK(wide.find(L'\uFFFD') != std::wstring::npos);
    return 0;
  }
  // Taken as well-formed: the converter of std::filesystem must read the same characters.
  std::u32string read;
  bool converted = true;
  try {
    read = std::filesystem::path(std::u8string(bytes.begin(), bytes.end())).u32string();
  } catch (const std::filesystem::filesystem_error&) {
    converted = false;
  }
  FUZZ_CHECK(converted);
  FUZZ_CHECK(std::wstring(read.begin(), read.end()) == wide);
  return 0;
}
