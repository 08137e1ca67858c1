#include "presentation/display_rules.h"

#include <cstdint>
#include <string>

#include "common/fixed_decimal.h"
#include "common/utf8.h"

namespace fennow {

std::wstring FormatFigure(double value) { return Wide(FormatFixed(value, 2)); }

int GrowthStage(const AccumulationRecord& record) {
  // 32-bit arithmetic that wraps like the stored counts do, compared unsigned: a negative total
  // is a very large one.
  const std::uint32_t days = static_cast<std::uint32_t>(record.days);
  const std::uint32_t hours = static_cast<std::uint32_t>(record.hours);
  const std::uint32_t total =
      static_cast<std::uint32_t>(record.minutes) + 60u * (hours + 24u * days);
  int stage = 0;
  for (const std::uint32_t end : kGrowthStageEnds) {
    if (total <= end) return stage;
    ++stage;
  }
  return stage;
}

}  // namespace fennow
