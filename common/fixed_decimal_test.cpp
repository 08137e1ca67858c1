/*
 * Checks the decimal text of doubles and of whole hundredths against fixed strings for ties,
 * signs, extremes and values that are no number, and the doubles also against std::to_chars over a
 * grid of values and decimals.
 */
#include "common/fixed_decimal.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace fennow {
namespace {

TEST(FormatFixed, RoundsTheExactValueHalfToEven) {
  // 0.125 and 0.375 times 100 are exactly 12.5 and 37.5, so the tie rule gives 12 and 38. 2^70 has
  // a binary exponent of 71 and is shifted left by 71 - 53 = 18 bits; the smallest denormal is
  // shifted out entirely, and the 0 left over is padded to 0.00.
  const struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {0.0, 2, "0.00"},
      {-0.0, 2, "-0.00"},
      {0.125, 2, "0.12"},  // exactly half: to the even digit
      {0.375, 2, "0.38"},
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {-2.5, 0, "-2"},
      {0.005, 2, "0.01"},  // the double lies just above 0.005
      {1.115, 2, "1.11"},  // and this one just below 1.115
      {372.0, 0, "372"},
      {204.99999999999997, 0, "205"},  // 2.0500000000000003 x 100
      {-0.001, 2, "-0.00"},
      {1e20, 2, "100000000000000000000.00"},
      {9007199254740993.0, 0, "9007199254740992"},
      {std::ldexp(1.0, 70), 0, "1180591620717411303424"},
      {std::numeric_limits<double>::denorm_min(), 2, "0.00"},
      {std::numeric_limits<double>::infinity(), 2, "inf"},
      {-std::numeric_limits<double>::infinity(), 0, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), 2, "nan"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value;
}

// The library's conversion writes the same digits; every double's full expansion is in reach.
TEST(FormatFixed, WritesWhatToCharsWrites) {
  // The neighbours of 0.125 lie just off the tie: with two decimals the upper one gives 0.13, the
  // lower one 0.12.
  const double values[] = {std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::min(),
                           2147483647.0 / 100.0,
                           -21474836.48,
                           1.6724999999999997,
                           0.81795,
                           123456789.125,
                           std::nextafter(0.125, 1.0),
                           std::nextafter(0.125, 0.0)};
  for (const double v : values) {
    for (int decimals : {0, 1, 2, 5, 17}) {
      // The longest text here is the largest double with 17 decimals, 309 + 1 + 17 = 327
      // characters, so the buffer cannot run out. to_chars writes no terminator, hence the string
      // built from the end pointer.
      std::array<char, 2048> text;
      const auto end = std::to_chars(text.data(), text.data() + text.size(), v,
                                     std::chars_format::fixed, decimals)
                           .ptr;
      EXPECT_EQ(FormatFixed(v, decimals), std::string(text.data(), end)) << v << " " << decimals;
    }
  }
}

}  // namespace
}  // namespace fennow

namespace fennow {
namespace {

TEST(FormatHundredths, TwoDecimalsOfAWholeNumberExactly) {
  // -5 needs its sign written separately, since 5 / 100 leaves a whole part of 0. INT64_MIN has no
  // positive counterpart in 64 signed bits; its magnitude 2^63 exists only as unsigned.
  const struct {
    std::int64_t hundredths;
    const char* text;
  } cases[] = {{0, "0.00"},
               {5, "0.05"},
               {-5, "-0.05"},
               {167, "1.67"},
               {-100, "-1.00"},
               {2147483647, "21474836.47"},
               {INT64_MIN, "-92233720368547758.08"}};
  for (const auto& c : cases) EXPECT_EQ(FormatHundredths(c.hundredths), c.text) << c.hundredths;
}

}  // namespace
}  // namespace fennow
