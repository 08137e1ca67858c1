/*
 * Checks the fonts CreateUiFont makes against the system's message font: first the face, character
 * set, height and weight read back from the handle, then the glyphs themselves. The last test
 * draws the characters of the language file's texts one by one into a small memory bitmap and
 * compares the pixels with those of a character that has no glyph. The outcome therefore depends
 * on the fonts installed where the tests run.
 */
#include "presentation/win32/ui_font.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "testing/language_file.h"

namespace fennow::win {
namespace {

LOGFONTW FaceOf(HFONT font) {
  LOGFONTW face{};
  ::GetObjectW(font, sizeof face, &face);
  return face;
}

// Asked for without a DPI, so its height is for the DPI the process sees as the system's; the
// comparison with a font made for 96 counts on that being 96.
LOGFONTW MessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  return metrics.lfMessageFont;
}

TEST(CreateUiFont, IsTheMessageFontAtTheDpiWithTheHeightAndWeightAsked) {
  const LOGFONTW message = MessageFont();
  // Wanted heights are negative because lfHeight below zero means character height, not cell
  // height. 18 at 144 DPI gives 18 * 144 / 96 = 27; 13 at 120 gives 16.25, so 16. The weight 0 in
  // the last row keeps the message font's own.
  const struct Case {
    UINT dpi;
    int height, weight;
    LONG wantHeight, wantWeight;
  } cases[] = {
      {96, 18, FW_BOLD, -18, FW_BOLD},
      {144, 18, FW_NORMAL, -27, FW_NORMAL},
      {120, 13, FW_BLACK, -16, FW_BLACK},
      {192, 9, 0, -18, message.lfWeight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " DPI, " << c.height << " px");
    const HFONT font = CreateUiFont(c.dpi, c.height, c.weight);
    ASSERT_NE(font, nullptr);
    const LOGFONTW face = FaceOf(font);
    ::DeleteObject(font);
    EXPECT_STREQ(face.lfFaceName, message.lfFaceName);
    EXPECT_EQ(face.lfHeight, c.wantHeight);
    EXPECT_EQ(face.lfWeight, c.wantWeight);
    EXPECT_EQ(face.lfCharSet, message.lfCharSet);
  }
}

TEST(CreateUiFont, KeepsTheMessageFontsOwnHeightScaledToTheDpi) {
  const HFONT at96 = CreateUiFont(96);
  const HFONT at192 = CreateUiFont(192);
  const LONG height96 = FaceOf(at96).lfHeight;
  const LONG height192 = FaceOf(at192).lfHeight;
  ::DeleteObject(at96);
  ::DeleteObject(at192);
  EXPECT_EQ(height96, MessageFont().lfHeight);
  // Each height is rounded to whole pixels on its own, so twice the one may miss the other by a
  // pixel.
  EXPECT_NEAR(height192, 2 * height96, 1);
}

// One character drawn alone in black on white, as rows of pixels.
std::vector<COLORREF> Drawn(HDC dc, wchar_t c) {
  // The side matches the bitmap the caller selects into dc. The white fill wipes the character
  // drawn before, so that two results differ only by their glyphs.
  constexpr int kSide = 48;
  const RECT all{0, 0, kSide, kSide};
  ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::TextOutW(dc, 4, 4, &c, 1);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) pixels.push_back(::GetPixel(dc, x, y));
  }
  return pixels;
}

// Each language's texts in the language file, by section; the characters of every value.
std::vector<std::pair<std::wstring, std::set<wchar_t>>> LanguageCharacters() {
  std::vector<std::pair<std::wstring, std::set<wchar_t>>> sections;
  for (const test::LanguageSection& section : test::SourceLanguageSections()) {
    std::set<wchar_t>& characters = sections.emplace_back(section.id, std::set<wchar_t>{}).second;
    for (const auto& [key, text] : section.texts) {
      for (const wchar_t c : text) {
        // A space draws nothing and would be reported as a missing glyph.
        if (c != L' ') characters.insert(c);
      }
    }
  }
  return sections;
}

// Windows links the message font to a font of each script; so must the Wine prefixes the tests
// run in, for its bold weight too. A character no linked font has shows as the font's box for a
// missing glyph.
TEST(CreateUiFont, DrawsEveryLanguagesTextsWithTheirOwnGlyphs) {
  const auto sections = LanguageCharacters();
  // Without this a file that yields no sections would pass with nothing compared.
  ASSERT_EQ(sections.size(), 8u);
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  // Made from the screen DC: a new memory DC holds a monochrome bitmap, and one compatible with it
  // would be monochrome too.
  HBITMAP canvas = ::CreateCompatibleBitmap(screen, 48, 48);
  ::ReleaseDC(nullptr, screen);
  const HGDIOBJ oldBitmap = ::SelectObject(dc, canvas);
  for (int weight : {FW_NORMAL, FW_BOLD}) {
    const HFONT font = CreateUiFont(96, 24, weight);
    const HGDIOBJ oldFont = ::SelectObject(dc, font);
    const std::vector<COLORREF> missing = Drawn(dc, L'\xE000');  // private use: no font has it
    const std::vector<COLORREF> blank(missing.size(), RGB(255, 255, 255));
    for (const auto& [section, characters] : sections) {
      std::wstring boxes;
      for (wchar_t c : characters) {
        const std::vector<COLORREF> drawn = Drawn(dc, c);
        // Characters are gathered rather than failed one by one, so that a single message names
        // all that lack a glyph in the section.
        if (drawn == missing || drawn == blank) boxes += c;
      }
      EXPECT_EQ(boxes, L"") << "characters of section "
                            << std::string(section.begin(), section.end())
                            << " without a glyph at weight " << weight;
    }
    ::SelectObject(dc, oldFont);
    ::DeleteObject(font);
  }
  ::SelectObject(dc, oldBitmap);
  ::DeleteObject(canvas);
  ::DeleteDC(dc);
}

}  // namespace
}  // namespace fennow::win
