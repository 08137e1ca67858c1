#include "common/ini_file.h"

#include <cstddef>
#include <utility>

#include "common/text.h"

namespace fennow {
namespace {

constexpr char kBeyondAscii = '\x80';

// GetPrivateProfileIntW reads the value into a buffer of 30 characters before converting it.
constexpr std::size_t kIntBuffer = 30;

// The profile functions compare names and values as C strings: a NUL ends them. Names and values
// are short: a plain loop beats a call into the C library.
std::string_view UpToNul(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] != '\0') ++n;
  return s.substr(0, n);
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// The conversion behind GetPrivateProfileIntW: blanks and control characters first, one sign, a
// lower-case "0x", "0o" or "0b" prefix, digits up to the first other character, modulo 2^32.
std::int32_t ConvertInteger(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  std::uint32_t base = 10;
  if (i + 1 < s.size() && s[i] == '0') {
    const char p = s[i + 1];
    base = p == 'x' ? 16 : p == 'o' ? 8 : p == 'b' ? 2 : 10;
    if (base != 10) i += 2;
  }
  std::uint32_t value = 0;
  for (; i < s.size(); ++i) {
    const int d = DigitValue(s[i]);
    if (d >= static_cast<int>(base)) break;
    value = value * base + static_cast<std::uint32_t>(d);
  }
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

}  // namespace

std::string ProfileText(std::string bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return bytes.erase(0, 3);
  const bool little = bytes.starts_with("\xFF\xFE");
  if (!little && !bytes.starts_with("\xFE\xFF")) return bytes;
  std::string text;
  text.reserve(bytes.size() / 2);
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const unsigned first = static_cast<unsigned char>(bytes[i]);
    const unsigned second = static_cast<unsigned char>(bytes[i + 1]);
    const unsigned unit = little ? first | second << 8 : first << 8 | second;
    text.push_back(unit < 0x80 ? static_cast<char>(unit) : kBeyondAscii);
  }
  return text;
}

std::size_t ProfileQuery::NoCaseHash::operator()(std::string_view s) const {
  std::size_t h = 14695981039346656037ull;
  for (char c : s) h = (h ^ static_cast<unsigned char>(Lower(c))) * 1099511628211ull;
  return h;
}

bool ProfileQuery::NoCaseEqual::operator()(std::string_view a, std::string_view b) const {
  return EqualNoCase(a, b);
}

ProfileQuery::ProfileQuery(std::vector<std::string> sections, std::vector<std::string> keys)
    : sections_(std::move(sections)), keys_(std::move(keys)) {
  for (std::size_t s = 0; s < sections_.size(); ++s) index_.emplace(sections_[s], s);
}

std::vector<std::string_view> ProfileQuery::Find(std::string_view text) const {
  std::vector<std::string_view> values(sections_.size() * keys_.size());
  // The first key of a name in a section is the one that counts, also when it has no "=".
  std::vector<bool> keyFound(values.size());
  // Only the first section of a name counts; a repeated one is passed over as a whole.
  std::vector<bool> sectionSeen(sections_.size());

  constexpr std::size_t kNoSection = static_cast<std::size_t>(-1);
  std::size_t current = kNoSection;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // One pass over the line finds its end and its first "=".
    std::size_t end = pos;
    std::size_t eq = std::string_view::npos;
    for (; end < text.size() && text[end] != '\r' && text[end] != '\n'; ++end) {
      if (text[end] == '=' && eq == std::string_view::npos) eq = end - pos;
    }
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;

    const std::string_view content = Trim(line);
    if (content.empty()) continue;

    if (content.front() == '[') {
      if (const std::size_t close = content.rfind(']'); close != std::string_view::npos) {
        const auto found = index_.find(UpToNul(Trim(content.substr(1, close - 1))));
        current = kNoSection;
        if (found != index_.end() && !sectionSeen[found->second]) {
          sectionSeen[found->second] = true;
          current = found->second;
        }
        continue;
      }
    }
    if (current == kNoSection) continue;

    const std::string_view key = UpToNul(Trim(line.substr(0, eq)));
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      if (!EqualNoCase(key, keys_[k])) continue;
      const std::size_t slot = current * keys_.size() + k;
      if (!keyFound[slot]) {
        keyFound[slot] = true;
        if (eq != std::string_view::npos) values[slot] = UpToNul(Trim(line.substr(eq + 1)));
      }
      break;
    }
  }
  return values;
}

bool HasSection(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view content = Trim(text.substr(pos, end - pos));
    if (content.starts_with('[') && content.find(']') != std::string_view::npos) return true;
    pos = end + 1;
  }
  return false;
}

std::int32_t ProfileInt(std::string_view value) {
  // Matching quotes around the value are dropped while it is copied into the buffer; the closing
  // one is cut off after the copy, so a quoted value loses its last character once it fills the
  // buffer.
  const bool quoted =
      value.size() > 1 && (value[0] == '"' || value[0] == '\'') && value.back() == value.front();
  const std::string_view source = quoted ? value.substr(1) : value;
  std::string_view copy = source.substr(0, kIntBuffer - 1);
  if (quoted && source.size() <= kIntBuffer) copy.remove_suffix(1);
  return ConvertInteger(copy);
}

void ProfileWriter::Section(std::string_view name) {
  text_.append("[").append(name).append("]\r\n");
}

void ProfileWriter::Key(std::string_view key, std::string_view value) {
  text_.append(key).append("=").append(value).append("\r\n");
}

}  // namespace fennow
