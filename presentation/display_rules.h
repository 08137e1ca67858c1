#pragma once
// What the panel shows for a ledger entry: the figure texts and the growth stage of the tree.

#include <cstdint>
#include <iterator>
#include <string>

#include "accounting/savings.h"

namespace fennow {

// "%0.2f": fixed point, two decimals, a full stop, no thousands separator, whatever the locale.
std::wstring FormatFigure(double value);

// The last total of minutes, inclusive, of stage 0 (the tree hidden) and of each stage after it
// but the last, which has no end: one end for each stage of the tree.
inline constexpr std::uint32_t kGrowthStageEnds[] = {25,   50,   1800,  3600,  5400,
                                                     7200, 9000, 10800, 12600, 14400};
inline constexpr int kGrowthStages = static_cast<int>(std::size(kGrowthStageEnds));

// The tree's stage for the accumulated power-saving time: 0 while it is hidden (25 minutes or
// less), else 1 to kGrowthStages. Hours and minutes count as they stand, unreduced.
int GrowthStage(const AccumulationRecord& record);

}  // namespace fennow
