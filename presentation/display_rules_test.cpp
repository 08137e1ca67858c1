/*
 * Pins the figure text and the growth stages with tables of input and expected result. The text
 * must not change with the C locale, and the stages must change just past their inclusive ends,
 * even for totals that wrap in 32 bits. A failing row prints its input, which finds it in the
 * table.
 */
#include "presentation/display_rules.h"

#include <gtest/gtest.h>

#include <clocale>

namespace fennow {
namespace {

TEST(FormatFigure, AlwaysTwoDecimalsNoSeparators) {
  struct Case {
    double value;
    const wchar_t* text;
  } cases[] = {
      {0.0, L"0.00"},
      {0.5, L"0.50"},
      {3.72, L"3.72"},
      {2.0500000000000003, L"2.05"},
      {4.83, L"4.83"},
      {1234567.891, L"1234567.89"},
      {21474836.47, L"21474836.47"},
      {-2.5, L"-2.50"},
      {0.125, L"0.12"},  // exact tie: to even
      {1e20, L"100000000000000000000.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFigure(c.value), c.text) << c.value;
}

TEST(FormatFigure, IgnoresTheLocale) {
  const char* before = std::setlocale(LC_NUMERIC, nullptr);
  // A later setlocale call may overwrite the string returned here, so the name is copied before
  // the locale changes.
  const std::string saved = before ? before : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
      std::setlocale(LC_NUMERIC, "German_Germany.1252") == nullptr) {
    // Both calls failed and left the locale as it was, so there is nothing to put back.
    GTEST_SKIP() << "no locale with a decimal comma on this machine";
  }
  EXPECT_EQ(FormatFigure(1.5), L"1.50");
  EXPECT_NE(std::setlocale(LC_NUMERIC, saved.c_str()), nullptr);
}

TEST(GrowthStage, StageBounds) {
  // clang-format off
  struct Case {
    // Days, hours, minutes: {2, 12, 0} is 60 hours, or 3600 minutes.
    AccumulationRecord record;
    int stage;
  } cases[] = {
      {{0, 0, 0}, 0},
      {{0, 0, 25}, 0},
      {{0, 0, 26}, 1},
      {{0, 0, 50}, 1},
      {{0, 0, 51}, 2},
      {{0, 30, 0}, 2},        // 1800
      {{0, 30, 1}, 3},
      {{0, 0, 3000}, 3},      // unreduced minutes count as they stand
      {{2, 12, 0}, 3},        // 3600
      {{0, 90, 0}, 4},
      {{0, 90, 1}, 5},
      {{5, 0, 0}, 5},         // 7200
      {{0, 150, 0}, 6},
      {{0, 180, 0}, 7},
      {{0, 210, 0}, 8},
      {{10, 0, 0}, 9},        // 14400
      {{10, 0, 1}, 10},
      {{400, 0, 0}, 10},
      {{0, 0, -1}, 10},       // a negative total compares as a huge unsigned number
      {{-1, 0, 0}, 10},
      {{0, -1, 61}, 0},       // -60 + 61 = 1 minute
      {{2982617, 0, 0}, 2},   // wraps past 2^32 to 1184 minutes
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(GrowthStage(c.record), c.stage)
        << c.record.days << " d " << c.record.hours << " h " << c.record.minutes << " min";
}

}  // namespace
}  // namespace fennow
