#include "presentation/display_rules.h"

#include <cstdint>
#include <string>

#include "common/fixed_decimal.h"

namespace fennow {

std::wstring FormatFigure(double value) {
  const std::string text = FormatFixed(value, 2);
  return std::wstring(text.begin(), text.end());
}

int GrowthStage(const AccumulationRecord& record) {
  // The last total of minutes, inclusive, of stages 0 to 9; stage 10 has no end.
  static constexpr std::uint32_t kStageEnds[] = {25,   50,   1800,  3600,  5400,
                                                 7200, 9000, 10800, 12600, 14400};
  // 32-bit arithmetic that wraps like the stored counts do, compared unsigned: a negative total
  // is a very large one.
  const std::uint32_t days = static_cast<std::uint32_t>(record.days);
  const std::uint32_t hours = static_cast<std::uint32_t>(record.hours);
  const std::uint32_t total =
      static_cast<std::uint32_t>(record.minutes) + 60u * (hours + 24u * days);
  int stage = 0;
  for (const std::uint32_t end : kStageEnds) {
    if (total <= end) return stage;
    ++stage;
  }
  return stage;
}

}  // namespace fennow
