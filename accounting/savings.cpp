#include "accounting/savings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace fennow {
namespace {

// Power rates in watts, written as the exact doubles the maker's figures have always used; several
// are a unit in the last place off their short decimal form, and the rounded results depend on it.
// clang-format off
constexpr double kRate1115 = 0x1.1d70a3d70a3d6p+0;   // 1.1149999999999998
constexpr double kRate10945 = 0x1.183126e978d50p+0;  // 1.0945
constexpr double kRate122775 = 0x1.3a4dd2f1a9fbfp+0; // 1.2277500000000001
constexpr double kRate0185 = 0x1.7ae147ae147aep-3;   // 0.185
constexpr double kRate02321 = 0x1.db573eab367a2p-3;  // 0.23210000000000003
constexpr double kRate028145 = 0x1.20346dc5d6388p-2; // 0.28145
constexpr double kRate015255 = 0x1.386c226809d4ap-3; // 0.15255000000000002
constexpr double kRate027 = 0x1.147ae147ae148p-2;    // 0.27
constexpr double kRate0225 = 0x1.cccccccccccccp-3;   // 0.22499999999999998
constexpr double kRate0075 = 0x1.3333333333333p-4;   // 0.075
constexpr double kRate07 = 0x1.6666666666667p-1;     // 0.7000000000000001
constexpr double kRate0035 = 0x1.1eb851eb851ecp-5;   // 0.035
constexpr double kRate055 = 0x1.199999999999ap-1;    // 0.55
constexpr double kRate0775 = 0x1.8cccccccccccdp-1;   // 0.775
constexpr double kRate1023 = 0x1.05e353f7ced92p+0;   // 1.0230000000000001
constexpr double kRate265 = 0x1.5333333333334p+1;    // 2.6500000000000004
constexpr double kRate145 = 0x1.7333333333333p+0;    // 1.45
constexpr double kRate0555 = 0x1.1c28f5c28f5c3p-1;   // 0.555
constexpr double kRate1385 = 0x1.628f5c28f5c2ap+0;   // 1.3850000000000002
constexpr double kRate1435 = 0x1.6f5c28f5c28f5p+0;   // 1.4349999999999998
// clang-format on

struct RateRange {
  std::int32_t first;
  std::int32_t last;
  double watts;
};

// clang-format off
// Inclusive code ranges in rising order; codes in no range have no rate.
constexpr RateRange kRates[] = {
    {1, 3, kRate1115},       {4, 6, kRate10945},      {7, 9, kRate122775},
    {10, 12, kRate0185},     {13, 18, kRate02321},    {19, 21, kRate122775},
    {22, 24, kRate0185},     {25, 27, kRate028145},   {28, 30, kRate015255},
    {31, 33, kRate028145},   {34, 36, kRate015255},   {37, 42, kRate027},
    {43, 45, kRate0225},     {46, 48, kRate0075},     {49, 54, kRate028145},
    {55, 57, kRate07},       {58, 60, kRate0035},     {61, 63, kRate055},
    {67, 69, kRate0775},     {79, 81, kRate0225},     {82, 84, kRate0075},
    {85, 90, kRate015255},   {91, 93, kRate027},      {94, 96, kRate1023},
    {97, 99, kRate265},      {100, 105, kRate145},    {106, 108, kRate027},
    {109, 111, kRate1435},   {112, 123, kRate027},    {124, 135, kRate015255},
    {136, 141, kRate027},    {142, 144, kRate015255}, {145, 147, kRate07},
    {148, 150, kRate0555},   {151, 153, kRate1385},   {154, 162, kRate015255},
    {163, 168, kRate055},    {169, 204, kRate1435},   {205, 207, kRate07},
    {208, 213, kRate027},    {214, 216, kRate07},     {217, 219, kRate055},
    {220, 231, kRate1435},   {232, 234, kRate055},    {237, 239, kRate055},
    {240, 248, kRate027},    {249, 260, kRate1435},   {261, 269, kRate027},
    {270, 272, kRate055},    {273, 278, kRate027},    {279, 317, kRate1435},
    {318, 320, kRate07},     {321, 323, kRate1435},   {333, 335, kRate1435},
    {339, 341, kRate07},     {342, 344, kRate1435},   {351, 353, kRate027},
};
// clang-format on

constexpr double kCo2GramsPerKwh = 615.0;

// The stored counts are 32-bit and may come from an edited file: a sum stops at the largest
// value the file can hold rather than wrapping into a negative total.
std::int32_t Add32(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = std::int64_t{a} + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace

std::int64_t TotalMinutes(const AccumulationRecord& r) {
  return std::int64_t{r.days} * 1440 + std::int64_t{r.hours} * 60 + r.minutes;
}

std::int64_t StoredHundredths(double figure) {
  constexpr double kLargest = std::numeric_limits<std::int32_t>::max();
  constexpr double kSmallest = std::numeric_limits<std::int32_t>::min();
  // nearbyint in the default rounding mode: an exact half goes to the even neighbour, as printf's.
  return static_cast<std::int64_t>(std::nearbyint(std::clamp(figure * 100.0, kSmallest, kLargest)));
}

StoredFigures StoredFiguresOf(const AccumulationRecord& record) {
  return {TotalMinutes(record), StoredHundredths(record.wh), StoredHundredths(record.co2)};
}

StoredTotals StoredTotalsOf(const SavingsLedger& ledger) {
  StoredTotals totals{};
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    totals[static_cast<std::size_t>(code)] = StoredFiguresOf(ledger[code].accumulated);
  }
  return totals;
}

std::optional<double> PowerRate(std::int32_t modelCode) {
  for (const RateRange& r : kRates) {
    if (modelCode < r.first) break;
    if (modelCode <= r.last) return r.watts;
  }
  return std::nullopt;
}

double RoundToHundredths(double x) {
  const std::int32_t a = static_cast<std::int32_t>(x * 1000.0);
  std::int32_t q = a / 10;
  const std::int32_t r = a - 10 * q;
  if (r >= 5) q += 1;
  return q / 100.0;
}

void AddMinutes(AccumulationRecord& acc, std::int32_t minutes) {
  const std::int32_t deltaDays = minutes / 1440;
  const std::int32_t rest = minutes - 1440 * deltaDays;
  const std::int32_t deltaHours = rest / 60;
  const std::int32_t deltaMinutes = rest - 60 * deltaHours;
  // One carry each: values above range read from the file are only brought down step by step.
  acc.minutes = Add32(acc.minutes, deltaMinutes);
  if (acc.minutes >= 60) {
    acc.minutes -= 60;
    acc.hours = Add32(acc.hours, 1);
  }
  acc.hours = Add32(acc.hours, deltaHours);
  if (acc.hours >= 24) {
    acc.hours -= 24;
    acc.days = Add32(acc.days, 1);
  }
  acc.days = Add32(acc.days, deltaDays);
}

CycleValues ApplyCounterReading(SavingsLedger& ledger, std::int32_t modelCode,
                                std::int32_t counterReading) {
  LedgerEntry& e = ledger[modelCode];
  AccumulationRecord& acc = e.accumulated;
  const std::int32_t d = counterReading;
  CycleValues v;
  v.counterReading = d;

  if (e.firstReading) {
    e.firstReading = false;
    e.currentWh = 0.0;
    e.currentCo2 = 0.0;
    e.baselineCounter = d;
  } else {
    v.minuteDelta = d - e.lastCounter;
    if (v.minuteDelta < 0) v.minuteDelta = 0;
    v.minutesSinceBaseline = d - e.baselineCounter;
    // A counter that went back counts afresh from where it stands: the current figures fall with
    // it, and a fall of theirs must not reach the totals.
    if (v.minutesSinceBaseline < 1 || d < e.lastCounter) v.baselineReset = true;

    AddMinutes(acc, v.minuteDelta);
  }
  e.lastCounter = d;

  if (v.baselineReset) {
    e.currentWh = 0.0;
    e.currentCo2 = 0.0;
    e.baselineCounter = d;
    return v;
  }

  v.previousWh = e.currentWh;
  if (const std::optional<double> rate = PowerRate(modelCode)) {
    e.currentWh = (static_cast<double>(v.minutesSinceBaseline) / 60.0) * *rate;
  }
  e.currentWh = RoundToHundredths(e.currentWh);
  v.whIncrement = e.currentWh - v.previousWh;
  acc.wh = v.whIncrement + acc.wh;

  v.previousCo2 = e.currentCo2;
  e.currentCo2 = RoundToHundredths((e.currentWh * kCo2GramsPerKwh) / 1000.0);
  v.co2Increment = e.currentCo2 - v.previousCo2;
  acc.co2 = v.co2Increment + acc.co2;
  return v;
}

}  // namespace fennow
