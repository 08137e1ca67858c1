/*
 * Checks the savings arithmetic in three layers: rounding, then the rate table, then sequences of
 * counter readings on a ledger. The reading tests start from FreshLedger and feed one model code
 * in order, because each call works from the last counter, baseline and current figures that the
 * call before it left in the entry. Current Wh and CO2 come straight out of RoundToHundredths and
 * are compared exactly, while increments and totals are differences and sums of doubles and mostly
 * get a tolerance of 1e-9.
 */
#include "accounting/savings.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace fennow {
namespace {

// An entry's flag is false by default, and a ledger used that way would measure its first reading
// from counter 0: a reading of 5000 would add 3 days 11 h 20 min. Setting the flags makes the
// first reading of a code a mere baseline.
SavingsLedger FreshLedger() {
  SavingsLedger ledger;
  ledger.SetFirstReadingFlags(true);
  return ledger;
}

// The results can be compared exactly because the function ends in a whole number divided by
// 100.0, which gives the same double as the two-digit literal. For 1.115 the product is 1115, so
// the quotient 111 with remainder 5 goes up to 112; for 0.004 the remainder 4 is dropped.
TEST(RoundToHundredths, TruncatesToThousandthsBeforeRoundingHalfUp) {
  struct Case {
    double in;
    double out;
  } cases[] = {
      {1.1149999999999998, 1.11},  // truncates to 1114 first
      {1.115, 1.12},
      {1.6724999999999997, 1.67},
      {1.02705, 1.03},
      {1.3250000000000002, 1.33},
      {0.81795, 0.82},
      {0.0, 0.0},
      {0.004, 0.0},
      {0.005, 0.01},
      {2894.5833333333335, 2894.58},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundToHundredths(c.in), c.out) << c.in;
}

// Rates by their bit patterns, grouped as the maker publishes them.
TEST(PowerRate, EveryCodeHasItsExactRateBits) {
  // One bit pattern with every inclusive code range that carries it, so ranges far apart in the
  // rate table are checked against a single value.
  struct Group {
    std::uint64_t bits;
    std::vector<std::pair<int, int>> ranges;
  };
  // clang-format off
  const Group groups[] = {
      {0x3FF1D70A3D70A3D6, {{1, 3}}},
      {0x3FF183126E978D50, {{4, 6}}},
      {0x3FF3A4DD2F1A9FBF, {{7, 9}, {19, 21}}},
      {0x3FC7AE147AE147AE, {{10, 12}, {22, 24}}},
      {0x3FCDB573EAB367A2, {{13, 18}}},
      {0x3FD20346DC5D6388, {{25, 27}, {31, 33}, {49, 54}}},
      {0x3FC386C226809D4A, {{28, 30}, {34, 36}, {85, 90}, {124, 135}, {142, 144}, {154, 162}}},
      {0x3FD147AE147AE148,
       {{37, 42}, {91, 93}, {106, 108}, {112, 123}, {136, 141}, {208, 213}, {240, 248},
        {261, 269}, {273, 278}, {351, 353}}},
      {0x3FCCCCCCCCCCCCCC, {{43, 45}, {79, 81}}},
      {0x3FB3333333333333, {{46, 48}, {82, 84}}},
      {0x3FE6666666666667, {{55, 57}, {145, 147}, {205, 207}, {214, 216}, {318, 320}, {339, 341}}},
      {0x3FA1EB851EB851EC, {{58, 60}}},
      {0x3FE199999999999A, {{61, 63}, {163, 168}, {217, 219}, {232, 234}, {237, 239}, {270, 272}}},
      {0x3FE8CCCCCCCCCCCD, {{67, 69}}},
      {0x3FF05E353F7CED92, {{94, 96}}},
      {0x4005333333333334, {{97, 99}}},
      {0x3FF7333333333333, {{100, 105}}},
      {0x3FE1C28F5C28F5C3, {{148, 150}}},
      {0x3FF628F5C28F5C2A, {{151, 153}}},
      {0x3FF6F5C28F5C28F5,
       {{109, 111}, {169, 204}, {220, 231}, {249, 260}, {279, 317}, {321, 323}, {333, 335},
        {342, 344}}},
  };
  // clang-format on
  std::vector<std::uint64_t> expected(1001, 0);  // 0: no rate
  // Spreads the groups to one slot per code. Without the check for a filled slot, a code listed in
  // two groups would silently keep the later rate.
  for (const Group& g : groups)
    for (auto [first, last] : g.ranges)
      for (int code = first; code <= last; ++code) {
        ASSERT_EQ(expected[code], 0u) << "code " << code << " listed twice";
        expected[code] = g.bits;
      }
  // The gaps are spelled out so that a range forgotten in the groups above fails here, instead of
  // passing as a code without a rate.
  const std::pair<int, int> unrated[] = {{64, 66},   {70, 78},   {235, 236},
                                         {324, 332}, {336, 338}, {345, 350}};
  for (int code = 1; code <= 353; ++code) {
    bool listedUnrated = false;
    for (auto [first, last] : unrated) listedUnrated |= code >= first && code <= last;
    // Passes only if a code is in exactly one of the two lists. Code 65 has no bits and is listed
    // as unrated, which is fine; a code in both lists or in neither fails.
    EXPECT_NE(expected[code] == 0, !listedUnrated) << "code " << code << " missing from the list";
  }
  // Runs past both ends of the table: -1 and 0 lie below the first range, 354 to 1000 above the
  // last. The range test on the next lines comes before the lookup, so -1 never indexes the
  // vector.
  for (int code = -1; code <= 1000; ++code) {
    const std::optional<double> rate = PowerRate(code);
    const std::uint64_t want = code >= 1 && code <= 353 ? expected[code] : 0;
    if (want == 0) {
      EXPECT_FALSE(rate.has_value()) << "code " << code;
    } else {
      ASSERT_TRUE(rate.has_value()) << "code " << code;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(*rate), want) << "code " << code;
    }
  }
}

// Row two by hand: 90 minutes at code 1's rate give just under 1.6725 Wh, cut to 1672 thousandths
// and rounded to 1.67; 1.67 x 0.615 = 1.02705 g then gives 1.03. In row five the counter drops to
// 100, so the delta is held at 0 while the distance of -4900 is still reported against the old
// baseline of 5000.
TEST(ApplyCounterReading, ReadingsFrom5000ThenARestartAt100RowByRow) {
  struct Row {
    int counter;
    int minuteDelta;
    int sinceBaseline;
    double currentWh, currentCo2, whIncrement, co2Increment;
    int days, hours, minutes;
    double accWh, accCo2;
  } rows[] = {
      {5000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {5090, 90, 90, 1.67, 1.03, 1.67, 1.03, 0, 1, 30, 1.67, 1.03},
      {5200, 110, 200, 3.72, 2.29, 2.05, 1.26, 0, 3, 20, 3.72, 2.29},
      {5200, 0, 200, 3.72, 2.29, 0, 0, 0, 3, 20, 3.72, 2.29},
      {100, 0, -4900, 0, 0, 0, 0, 0, 3, 20, 3.72, 2.29},
      {160, 60, 60, 1.11, 0.68, 1.11, 0.68, 0, 4, 20, 4.83, 2.97},
  };
  SavingsLedger ledger = FreshLedger();
  // The entries sit inside the ledger's own array, so this reference stays valid and shows the
  // state after each reading.
  const LedgerEntry& e = ledger[1];
  int cycle = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "cycle " << ++cycle);
    const CycleValues v = ApplyCounterReading(ledger, 1, r.counter);
    EXPECT_EQ(v.minuteDelta, r.minuteDelta);
    EXPECT_EQ(v.minutesSinceBaseline, r.sinceBaseline);
    EXPECT_EQ(e.currentWh, r.currentWh);
    EXPECT_EQ(e.currentCo2, r.currentCo2);
    // An increment such as 3.72 - 1.67 need not be the double nearest 2.05, hence the tolerance
    // here and on the totals.
    EXPECT_NEAR(v.whIncrement, r.whIncrement, 1e-9);
    EXPECT_NEAR(v.co2Increment, r.co2Increment, 1e-9);
    EXPECT_EQ(e.accumulated.days, r.days);
    EXPECT_EQ(e.accumulated.hours, r.hours);
    EXPECT_EQ(e.accumulated.minutes, r.minutes);
    EXPECT_NEAR(e.accumulated.wh, r.accWh, 1e-9);
    EXPECT_NEAR(e.accumulated.co2, r.accCo2, 1e-9);
    EXPECT_EQ(e.lastCounter, r.counter);
  }
  // The drop to 100 moved the baseline, and the reading of 160 after it left it there.
  EXPECT_EQ(e.baselineCounter, 100);
}

// The expected value repeats the operations in the order ApplyCounterReading performs them;
// another order could end in a different last bit and fail the exact comparison.
TEST(ApplyCounterReading, FloatingPointNoiseIsKeptAsComputed) {
  SavingsLedger ledger = FreshLedger();
  for (int counter : {5000, 5090, 5200}) ApplyCounterReading(ledger, 1, counter);
  // 3.72 - 1.67 in doubles, then added to 1.67, not rounded: the store brings it back to
  // hundredths.
  EXPECT_EQ(ledger[1].accumulated.wh, (3.72 - 1.67) + 1.67);
}

TEST(ApplyCounterReading, FirstReadingOnlySetsTheBaseline) {
  SavingsLedger ledger = FreshLedger();
  ledger[7].accumulated = {3, 4, 5, 6.5, 7.25};
  // A leftover current figure has to be cleared before the increment is taken. If it stayed, the
  // first reading would compute 0 - 9 and pull the total down.
  ledger[7].currentWh = 9.0;
  const CycleValues v = ApplyCounterReading(ledger, 7, 5000);
  const LedgerEntry& e = ledger[7];
  EXPECT_FALSE(e.firstReading);
  EXPECT_EQ(e.baselineCounter, 5000);
  EXPECT_EQ(e.lastCounter, 5000);
  EXPECT_EQ(e.currentWh, 0.0);
  EXPECT_EQ(e.currentCo2, 0.0);
  EXPECT_EQ(v.whIncrement, 0.0);
  EXPECT_EQ(e.accumulated.days, 3);
  EXPECT_EQ(e.accumulated.hours, 4);
  EXPECT_EQ(e.accumulated.minutes, 5);
  EXPECT_EQ(e.accumulated.wh, 6.5);
  EXPECT_EQ(e.accumulated.co2, 7.25);
}

TEST(ApplyCounterReading, TimeCarriesOnceIntoHoursAndDays) {
  // In the case of 1470 minutes on 5 d 23 h 30 min, 30 + 30 minutes carry one hour, 23 + 1 hours
  // carry one day, and the whole day of the delta makes 7. At the limit the sum is held first and
  // the carry taken off after it, which is why INT32_MAX + 5 minutes ends at INT32_MAX - 60.
  struct Case {
    AccumulationRecord start;
    int delta;
    int days, hours, minutes;
  } cases[] = {
      {{0, 0, 0, 0, 0}, 3000, 2, 2, 0},  // 2 x 1440 + 120
      {{0, 0, 59, 0, 0}, 1, 0, 1, 0},
      {{0, 23, 59, 0, 0}, 1, 1, 0, 0},
      {{5, 23, 30, 0, 0}, 1470, 7, 0, 0},  // 1 d 0 h 30 min on top: both carries
      {{0, 0, 200, 0, 0}, 10, 0, 1, 150},  // out-of-range file values: one carry only
      {{0, 50, 0, 0, 0}, 60, 1, 27, 0},
      // Edited files at the 32-bit limit: a count stops at the largest value the file holds and
      // never turns negative.
      {{0, 0, INT32_MAX, 0, 0}, 5, 0, 1, INT32_MAX - 60},
      {{0, INT32_MAX, 59, 0, 0}, 1, 1, INT32_MAX - 24, 0},
      {{INT32_MAX, 23, 59, 0, 0}, 1, INT32_MAX, 0, 0},
      {{INT32_MAX, 0, 0, 0, 0}, 1440, INT32_MAX, 0, 0},
      {{INT32_MAX - 1, 0, 0, 0, 0}, 3 * 1440, INT32_MAX, 0, 0},
  };
  for (const Case& c : cases) {
    SavingsLedger ledger = FreshLedger();
    // Uses up the first-reading flag, so that the second reading passes exactly c.delta to
    // AddMinutes.
    ApplyCounterReading(ledger, 1, 1000);
    ledger[1].accumulated = c.start;
    ApplyCounterReading(ledger, 1, 1000 + c.delta);
    const AccumulationRecord& a = ledger[1].accumulated;
    EXPECT_EQ(a.days, c.days) << c.delta;
    EXPECT_EQ(a.hours, c.hours) << c.delta;
    EXPECT_EQ(a.minutes, c.minutes) << c.delta;
  }
}

TEST(ApplyCounterReading, BaselineResets) {
  // The expected Wh come from the readings before the last: 535 minutes up to 65535 give 9.94, and
  // 120 minutes give 2.23. An equal second reading also counts as a reset, because its distance
  // from the baseline is below 1.
  struct Case {
    const char* what;
    std::vector<int> counters;
    double currentWh;
    int baseline;
    double accWh;
  } cases[] = {
      {"counter wraps past 65535", {65000, 65535, 20}, 0.0, 20, 9.94},
      {"second reading equal to the first", {4000, 4000}, 0.0, 4000, 0.0},
      {"falls back to exactly the baseline", {4000, 4120, 4000}, 0.0, 4000, 2.23},
      // Below the last reading, above the baseline: the current figure starts afresh there, and
      // the totals keep what was added instead of falling with it.
      {"falls back above the baseline", {1000, 1120, 1060}, 0.0, 1060, 2.23},
  };
  for (const Case& c : cases) {
    SavingsLedger ledger = FreshLedger();
    CycleValues last;
    // Only the values of the last reading are kept; the earlier ones just build up the state it
    // meets.
    for (int counter : c.counters) last = ApplyCounterReading(ledger, 1, counter);
    const LedgerEntry& e = ledger[1];
    EXPECT_TRUE(last.baselineReset) << c.what;
    EXPECT_EQ(last.minuteDelta, 0) << c.what;
    EXPECT_EQ(e.currentWh, c.currentWh) << c.what;
    EXPECT_EQ(e.currentCo2, 0.0) << c.what;
    EXPECT_EQ(e.baselineCounter, c.baseline) << c.what;
    EXPECT_NEAR(e.accumulated.wh, c.accWh, 1e-9) << c.what;
  }
}

// Code 64 lies in a gap of the rate table, so the current figure stays at 0 while the deltas of 90
// and 210 minutes still add up to 5 hours.
TEST(ApplyCounterReading, CodeWithoutRateCountsTimeOnly) {
  SavingsLedger ledger = FreshLedger();
  for (int counter : {100, 190, 400}) ApplyCounterReading(ledger, 64, counter);
  const LedgerEntry& e = ledger[64];
  EXPECT_EQ(e.accumulated.hours, 5);
  EXPECT_EQ(e.accumulated.minutes, 0);
  EXPECT_EQ(e.currentWh, 0.0);
  EXPECT_EQ(e.currentCo2, 0.0);
  EXPECT_EQ(e.accumulated.wh, 0.0);
  EXPECT_EQ(e.accumulated.co2, 0.0);
}

// Code 43 over one hour gives the rate itself, 0.22499999999999998, which is cut to 224
// thousandths and ends as 0.22. A rate typed in its short form can land on the next hundredth, as
// 1.115 does with 1.12.
TEST(ApplyCounterReading, RatesThatRoundDifferentlyFromTheirShortForm) {
  struct Case {
    int code;
    int minutes;
    double wh, co2;
  } cases[] = {
      {1, 60, 1.11, 0.68},    // 1.1149999999999998 W, not 1.115
      {97, 30, 1.33, 0.82},   // 2.6500000000000004 W
      {43, 60, 0.22, 0.14},   // 0.22499999999999998 W, not 0.225
      {109, 60, 1.43, 0.88},  // 1.4349999999999998 W
  };
  for (const Case& c : cases) {
    SavingsLedger ledger = FreshLedger();
    ApplyCounterReading(ledger, c.code, 5000);
    ApplyCounterReading(ledger, c.code, 5000 + c.minutes);
    EXPECT_EQ(ledger[c.code].currentWh, c.wh) << c.code;
    // CO2 is worked out from the rounded Wh. For code 1, 1.11 x 0.615 = 0.68265 gives 0.68, where
    // the unrounded 1.115 would give 0.69.
    EXPECT_EQ(ledger[c.code].currentCo2, c.co2) << c.code;
  }
}

}  // namespace
}  // namespace fennow
