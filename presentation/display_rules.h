#pragma once
// What the panel shows for a ledger entry: the figure texts and the growth stage of the tree.

#include <string>

#include "accounting/savings.h"

namespace fennow {

// "%0.2f": fixed point, two decimals, a full stop, no thousands separator, whatever the locale.
std::wstring FormatFigure(double value);

inline constexpr int kGrowthStages = 10;

// The tree's stage for the accumulated power-saving time: 0 while it is hidden (25 minutes or
// less), else 1 to kGrowthStages. Hours and minutes count as they stand, unreduced.
int GrowthStage(const AccumulationRecord& record);

}  // namespace fennow
