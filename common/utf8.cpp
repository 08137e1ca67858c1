/*
 * Converts wide text to UTF-8 and back one character at a time, and goes on past malformed input
 * by putting U+FFFD in its place. Utf8 joins surrogate pairs where wchar_t has 16 bits, then
 * encodes through AppendUtf8; Wide steps through the bytes with Decode and passes each result to
 * AppendWide. The two appending helpers check nothing, so a character must be valid before it
 * reaches them.
 */
#include "common/utf8.h"

#include <cstdint>
#include <utility>

namespace fennow {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

void AppendUtf8(std::string& utf8, char32_t c) {
  if (c < 0x80) {
    utf8 += static_cast<char>(c);
  } else if (c < 0x800) {
    utf8 += static_cast<char>(0xC0 | c >> 6);
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    utf8 += static_cast<char>(0xE0 | c >> 12);
    utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    utf8 += static_cast<char>(0xF0 | c >> 18);
    utf8 += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendWide(std::wstring& wide, char32_t c) {
  // U+1D11E less 0x10000 is 0xD11E: its upper bits 0x34 give D834, its lower ten 0x11E give DD1E.
  if (sizeof(wchar_t) == 2 && c >= 0x10000) {
    wide += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    wide += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    wide += static_cast<wchar_t>(c);
  }
}

// The bytes of the sequence a lead byte starts; 0 for a byte that starts none.
constexpr std::size_t SequenceLength(std::uint8_t lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// The character that starts at utf8[i], and how many bytes it takes; kReplacement for one byte
// when none starts there.
std::pair<char32_t, std::size_t> Decode(std::string_view utf8, std::size_t i) {
  const auto byte = [&utf8](std::size_t at) { return static_cast<std::uint8_t>(utf8[at]); };
  const std::uint8_t lead = byte(i);
  if (lead < 0x80) return {lead, 1};
  const std::size_t length = SequenceLength(lead);
  // Checked before the loop, which would otherwise read past the end of the text.
  if (length == 0 || i + length > utf8.size()) return {kReplacement, 1};
  // Keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for two, three or four bytes.
  char32_t c = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    // Only the lead is used up, so the byte that broke the sequence is decoded afresh.
    if ((byte(i + k) & 0xC0) != 0x80) return {kReplacement, 1};
    c = c << 6 | (byte(i + k) & 0x3F);
  }
  // Indexed by length: C0 AF decodes to 0x2F, below the 0x80 that needs two bytes, and is refused.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[length] || c > 0x10FFFF || IsSurrogate(c)) return {kReplacement, 1};
  return {c, length};
}

}  // namespace

std::string Utf8(std::wstring_view text) {
  const auto unit = [&text](std::size_t i) {
    return static_cast<char32_t>(std::char_traits<wchar_t>::to_int_type(text[i]));
  };
  std::string utf8;
  utf8.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = unit(i);
    // UTF-16: a pair of surrogates is one character.
    if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      const char32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    // A surrogate still here found no partner above.
    AppendUtf8(utf8, c > 0x10FFFF || IsSurrogate(c) ? kReplacement : c);
  }
  return utf8;
}

std::wstring Wide(std::string_view utf8) {
  std::wstring wide;
  wide.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto [c, length] = Decode(utf8, i);
    AppendWide(wide, c);
    i += length;
  }
  return wide;
}

}  // namespace fennow
