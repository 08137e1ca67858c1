#pragma once
// Profile (INI) files read and written the way the Windows profile functions do, so files of
// earlier installs and of other programs mean the same to us as to GetPrivateProfileIntW.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fennow {

// The single-byte text the reader works on. ANSI bytes stay as they are, a UTF-8 byte-order mark
// is dropped, UTF-16 with its byte-order mark becomes one byte per unit. Every name and character
// the format knows is ASCII, so anything beyond ASCII only needs to stay apart from it.
std::string ProfileText(std::string bytes);

// The values of the asked-for keys in the asked-for sections, one pass over the text; entry
// [s * keys.size() + k] belongs to sections[s] and keys[k] and points into text. Empty when the
// key is missing, has no "=" or an empty value.
std::vector<std::string_view> FindProfileValues(std::string_view text,
                                                std::span<const std::string> sections,
                                                std::span<const std::string_view> keys);

// What GetPrivateProfileIntW gives for a value, with default 0.
std::int32_t ProfileInt(std::string_view value);

// Builds a file as WritePrivateProfileStringW lays out a fresh one.
class ProfileWriter {
 public:
  void Section(std::string_view name);
  void Key(std::string_view key, std::string_view value);
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace fennow
