#include "common/utf8.h"

#include <gtest/gtest.h>

namespace fennow {
namespace {

struct RoundTrip {
  std::wstring wide;
  std::string utf8;
};

TEST(Utf8, WellFormedTextGoesBothWaysUnchanged) {
  // One, two, three and four bytes; the last is a surrogate pair on Windows.
  const RoundTrip cases[] = {
      {L"", ""},
      {L"C:\\KIVO\\Fennow.ini", "C:\\KIVO\\Fennow.ini"},
      {L"Gr\u00FC\u20AC \U0001D11E", "Gr\xC3\xBC\xE2\x82\xAC \xF0\x9D\x84\x9E"},
      {L"\u007F\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF",
       "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const RoundTrip& c : cases) {
    EXPECT_EQ(Utf8(c.wide), c.utf8);
    EXPECT_EQ(Wide(c.utf8), c.wide) << c.utf8;
  }
}

TEST(Utf8, EachByteThatStartsNoCharacterBecomesOneReplacement) {
  const RoundTrip cases[] = {
      {L"z\uFFFDz", "z\x80z"},                            // a continuation byte alone
      {L"\uFFFD\uFFFD", "\xC0\xAF"},                      // overlong '/'
      {L"\uFFFD\uFFFD\uFFFD", "\xE0\x80\xAF"},            // overlong '/' in three bytes
      {L"\uFFFD\uFFFD\uFFFD", "\xED\xA0\x80"},            // an encoded surrogate
      {L"\uFFFD\uFFFD\uFFFD\uFFFD", "\xF4\x90\x80\x80"},  // beyond U+10FFFF
      {L"\uFFFD\uFFFDx", "\xE2\x82x"},                    // cut short by another character
      {L"x\uFFFD\uFFFD", "x\xF0\x9D"},                    // cut short by the end
      {L"\uFFFD\uFFFD", "\xFE\xFF"},
  };
  for (const RoundTrip& c : cases) {
    EXPECT_EQ(Wide(c.utf8), c.wide) << c.utf8;
    EXPECT_NE(Utf8(Wide(c.utf8)), c.utf8) << "so a caller can refuse it";
  }
}

TEST(Utf8, AWideCharacterThatIsNoneBecomesOneReplacement) {
  std::wstring none;
  if constexpr (sizeof(wchar_t) == 2) {
    none = {wchar_t(0xD800), L'z', wchar_t(0xDC00)};  // lone high and low surrogates
  } else {
    none = {wchar_t(0xD800), L'z', static_cast<wchar_t>(0x110000)};
  }
  EXPECT_EQ(Utf8(none), "\xEF\xBF\xBDz\xEF\xBF\xBD");
}

}  // namespace
}  // namespace fennow
