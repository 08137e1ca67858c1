#pragma once
// The history as comma-separated values, as `fennowctl history --csv` prints it and the history
// window copies it: a header line, then one row per day and model; each line ends in CRLF.

#include <cstdint>
#include <string>

#include "accounting/history.h"

namespace fennow {

// The columns, separated by separator: a comma, or a tab for text that spreadsheets paste into
// cells.
std::string HistoryCsvHeader(char separator = ',');
// The row of one day (sum.period is a day) of the model whose list label is label, in UTF-8.
std::string HistoryCsvRow(const PeriodSum& sum, const std::string& label, char separator = ',');

}  // namespace fennow
