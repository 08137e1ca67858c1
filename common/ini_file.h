#pragma once
// Profile (INI) files read and written the way the Windows profile functions do, so files of
// earlier installs and of other programs mean the same to us as to GetPrivateProfileIntW.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fennow {

// The single-byte text the reader works on. ANSI bytes stay as they are, a UTF-8 byte-order mark
// is dropped, UTF-16 with its byte-order mark becomes one byte per unit. Every name and character
// the format knows is ASCII, so anything beyond ASCII only needs to stay apart from it.
std::string ProfileText(std::string bytes);

// The keys of the sections a reader asks for, found by name as the profile functions find them.
// Built once, it serves every file read with it.
class ProfileQuery {
 public:
  ProfileQuery(std::vector<std::string> sections, std::vector<std::string> keys);
  ProfileQuery(const ProfileQuery&) = delete;
  ProfileQuery& operator=(const ProfileQuery&) = delete;

  // One pass over the text. Entry [s * keys + k] belongs to section s and key k and points into
  // text; empty when the key is missing, has no "=" or an empty value.
  std::vector<std::string_view> Find(std::string_view text) const;

 private:
  struct NoCaseHash {
    std::size_t operator()(std::string_view s) const;
  };
  struct NoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const;
  };

  std::vector<std::string> sections_;
  std::vector<std::string> keys_;
  std::unordered_map<std::string_view, std::size_t, NoCaseHash, NoCaseEqual> index_;
};

// Whether any line of the text names a section, whatever its name: a file without one is no
// profile at all.
bool HasSection(std::string_view text);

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
