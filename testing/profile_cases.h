/*
 * Holds two tables of test data, one on how a file is laid out and one on how a value's text
 * becomes a number. A layout case carries a whole file's bytes and the lookups to make in it; a
 * value case carries only the text after the equals sign, which ValueFile wraps into a small file.
 * Nothing here reads a file or compares a result, so that is left to the test that takes a table.
 * The line ends are part of the data: bytes written in text mode on Windows would no longer be the
 * ones listed.
 */
#pragma once
// Profile files as editors, other programs and damage leave them, with what GetPrivateProfileIntW
// (default 0) reads from them. Our reader is held to these natively; under Wine the profile
// functions themselves are held to them too, so the expectations are the platform's, not ours.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fennow::test::cases {

using namespace std::string_literals;

// One lookup and the number it must give. Since the default is 0, a value of 0 stands both for a
// key that is not found and for one whose text converts to 0. The views point at string literals;
// a view of a temporary string would dangle once the table is returned.
struct Query {
  std::string_view section;
  std::string_view key;
  std::int32_t value;
};

struct LayoutCase {
  std::string_view name;
  // Owned rather than viewed, because some files are put together at run time and some hold NUL
  // bytes.
  std::string bytes;
  std::vector<Query> queries;
};

// Puts the byte order mark first, then two bytes per code unit. The shifts make the result
// independent of the host's byte order: '[' (0x005B) becomes 5B 00 in little-endian and 00 5B in
// big-endian.
inline std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    // The braces make a string of these two characters, NUL included. With parentheses the first
    // would be taken as a count and the second as the fill character.
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// The expected zeros say as much as the other numbers. In the first case b=3 stands only in the
// second [s], so a 0 for b shows that repeated sections are not merged.
inline std::vector<LayoutCase> LayoutCases() {
  // Literals with a NUL inside need the s suffix, or the string would end at the first NUL. A
  // literal is split after \x01 or \xA0 where an a follows, which would otherwise count as another
  // hex digit. In the NUL cases a blank before the NUL stays in the name: "e \0=4" does not answer
  // to e, nor "[T \0]" to T.
  return {
      {"repeated section: the first one counts, whole",
       "[S]\r\na=1\r\n[T]\r\nx=9\r\n[s]\r\na=2\r\nb=3\r\n",
       {{"S", "a", 1}, {"S", "b", 0}, {"T", "x", 9}}},
      {"repeated key: the first one counts", "[S]\r\na=1\r\nA=2\r\n", {{"S", "a", 1}}},
      {"names ignore case", "[s]\r\nA=5\r\n", {{"S", "a", 5}}},
      {"blanks around and inside the brackets",
       " [ S ]\r\na=1\r\n\t[\tT ]\t\r\nb=2\r\n",
       {{"S", "a", 1}, {"T", "b", 2}}},
      {"text after the bracket is ignored",
       "[S] junk\r\na=1\r\n[T]b=5\r\nc=6\r\n",
       {{"S", "a", 1}, {"T", "b", 0}, {"T", "c", 6}}},
      {"the name runs to the last bracket", "[S]]\r\na=1\r\n", {{"S", "a", 0}, {"S]", "a", 1}}},
      {"an unclosed bracket starts no section",
       "[S]\r\na=1\r\n[T\r\nb=2\r\n",
       {{"S", "b", 2}, {"T", "b", 0}}},
      {"blanks around key and value",
       "[S]\r\n a = 5 \r\n\tb\t=\t6\t\r\n\vc\f=\f7\v\r\n",
       {{"S", "a", 5}, {"S", "b", 6}, {"S", "c", 7}}},
      {"a blank inside a key belongs to it", "[S]\r\na b=5\r\n", {{"S", "a b", 5}, {"S", "a", 0}}},
      {"a line without = hides a later key of its name",
       "[S]\r\na\r\na=5\r\njunk line\r\nb=6\r\n",
       {{"S", "a", 0}, {"S", "b", 6}}},
      {"; and # start keys, not comments",
       "[S]\r\n;a=5\r\n#b=6\r\n",
       {{"S", "a", 0}, {"S", ";a", 5}, {"S", "#b", 6}}},
      {"keys before the first section belong to none",
       "a=5\r\n[S]\r\nb=6\r\n",
       {{"S", "a", 0}, {"S", "b", 6}}},
      {"LF, CR, CR CR LF and no final line end",
       "[S]\na=1\rb=2\r\r\nc=3\r\nd=4",
       {{"S", "a", 1}, {"S", "b", 2}, {"S", "c", 3}, {"S", "d", 4}}},
      {"an empty key name", "[S]\r\n=5\r\na=6\r\n", {{"S", "a", 6}}},
      {"the value runs from the first =",
       "[S]\r\na=5=6\r\nb==7\r\n",
       {{"S", "a", 5}, {"S", "b", 0}}},
      {"NUL ends a value",
       "[S]\r\na=1\0junk\r\nb=\0 5\r\nc=5 \0\r\n"s,
       {{"S", "a", 1}, {"S", "b", 0}, {"S", "c", 5}}},
      {"NUL ends a key",
       "[S]\r\nab\0c=1\r\nd\0=2\r\nd=3\r\ne \0=4\r\n\0f=5\r\n"s,
       {{"S", "ab", 1}, {"S", "abc", 0}, {"S", "d", 2}, {"S", "e", 0}, {"S", "f", 0}}},
      {"NUL ends a section name",
       "[S\0x]\r\na=1\r\n[T \0]\r\nb=2\r\n[S]\r\na=3\r\n"s,
       {{"S", "a", 1}, {"T", "b", 0}}},
      {"NUL before a bracket makes no section",
       "\0[S]\r\na=1\r\n\0\0\0\r\n[T]\r\nb=2\r\n"s,
       {{"S", "a", 0}, {"T", "b", 2}}},
      {"control characters other than blanks stay",
       "[S]\r\n\x01"
       "a=5\r\nb\x1f=6\r\n",
       {{"S", "a", 0}, {"S", "b", 0}}},
      {"bytes beyond ASCII are no blanks",
       "[S]\r\n\xA0"
       "a=5\r\n\xE9=6\r\nb=7\r\n",
       {{"S", "a", 0}, {"S", "b", 7}}},
      {"UTF-16 little-endian with its mark",
       Utf16(u"[S]\r\na=11\r\n\u3000b=12\r\n", false),
       {{"S", "a", 11}, {"S", "b", 0}}},
      {"UTF-16 big-endian with its mark", Utf16(u"[S]\r\na=12\r\n", true), {{"S", "a", 12}}},
      {"UTF-8 with its mark", "\xEF\xBB\xBF[S]\r\na=13\r\n", {{"S", "a", 13}}},
      {"UTF-16 without a mark is read as ANSI",
       Utf16(u"[S]\r\na=14\r\n", false).substr(2),
       {{"S", "a", 0}}},
      {"UTF-16 with an odd last byte", Utf16(u"[S]\r\na=15\r\n", false) + "A", {{"S", "a", 15}}},
      {"full-width digits are no digits", Utf16(u"[S]\r\na=\uff17\r\n", false), {{"S", "a", 0}}},
      {"a long line", "[S]\r\nx=" + std::string(200000, 'y') + "\r\na=1\r\n", {{"S", "a", 1}}},
  };
}

// Values as written after "k=" in section [S], as GetPrivateProfileIntW converts them.
struct ValueCase {
  std::string written;
  // The result wraps to 32 bits: 4294967779 - 4294967296 = 483, and 2147483648 becomes the lowest
  // negative number.
  std::int32_t value;
};

inline std::vector<ValueCase> ValueCases() {
  // Prefixes count in lower case only: 0x10 gives 16, while 0X1f stops at the X and gives 0. One
  // matching pair of quotes comes off first. The sign uses up one of the 29 characters: a minus,
  // 27 zeros and a 7 just fit.
  return {
      {"483", 483},
      {"-5", -5},
      {"+7", 7},
      {"012", 12},
      {"  12", 12},
      {"12abc", 12},
      {"12 34", 12},
      {"3.72", 3},
      {"1e3", 1},
      {"abc", 0},
      {"", 0},
      {"- 3", 0},
      {"+-3", 0},
      {"-0", 0},
      {"2147483647", 2147483647},
      {"2147483648", -2147483647 - 1},
      {"-2147483649", 2147483647},
      {"4294967296", 0},
      {"4294967779", 483},
      {"99999999999999999999", 1661992959},
      {"-99999999999999999999", -1661992959},
      {"0x10", 16},
      {"-0x10", -16},
      {"0xFFFFFFFF", -1},
      {"0X1f", 0},
      {"0x", 0},
      {"0xg", 0},
      {"0o17", 15},
      {"0b101", 5},
      {"0b2", 0},
      {"\"12\"", 12},
      {"'-5'", -5},
      {"\"12", 0},
      {"'12\"", 0},
      {"\"\"5\"\"", 0},
      {"\" 12\"", 12},
      {"\"\x01 12\"", 12},
      {"\x01"
       "12",
       12},
      {"12\x01", 12},
      // Only the first 29 characters are converted; a quoted value loses one more once it is long.
      {std::string(28, '0').append("7"), 7},
      {std::string(29, '0').append("7"), 0},
      {std::string(29, '1'), 1729917383},
      {std::string(40, '1'), 1729917383},
      {std::string("-").append(27, '0').append("7"), -7},
      {std::string("\"").append(27, '0').append("7\""), 7},
      {std::string("\"").append(28, '0').append("7\""), 0},
  };
}

// An empty text still leaves the key in place, as "k=", so that case tests an empty value and not
// a missing key.
inline std::string ValueFile(const ValueCase& c) { return "[S]\r\nk=" + c.written + "\r\n"; }

}  // namespace fennow::test::cases
