#include "presentation/display_rules.h"

#include <cstdint>
#include <string>

#include "accounting/fixed_decimal.h"
#include "res/resource.h"

namespace fennow {

std::wstring FormatFigure(double value) {
  const std::string text = FormatFixed(value, 2);
  return std::wstring(text.begin(), text.end());
}

int GrowthStageBitmap(const AccumulationRecord& record) {
  struct Stage {
    std::uint32_t upTo;  // total minutes, inclusive
    int bitmap;
  };
  static constexpr Stage kStages[] = {
      {25, 0},
      {50, IDB_STAGE1},
      {1800, IDB_STAGE2},
      {3600, IDB_STAGE3},
      {5400, IDB_STAGE4},
      {7200, IDB_STAGE5},
      {9000, IDB_STAGE6},
      {10800, IDB_STAGE7},
      {12600, IDB_STAGE8},
      {14400, IDB_STAGE9},
  };
  // 32-bit arithmetic that wraps like the stored counts do, compared unsigned: a negative total
  // is a very large one.
  const std::uint32_t days = static_cast<std::uint32_t>(record.days);
  const std::uint32_t hours = static_cast<std::uint32_t>(record.hours);
  const std::uint32_t total =
      static_cast<std::uint32_t>(record.minutes) + 60u * (hours + 24u * days);
  for (const Stage& s : kStages)
    if (total <= s.upTo) return s.bitmap;
  return IDB_STAGE10;
}

}  // namespace fennow
