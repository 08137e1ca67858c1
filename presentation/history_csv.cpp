/*
 * Builds the header and rows by joining fields into a line, so both share one separator and line
 * ending; figures stay in plain Wh and grams whatever their size.
 */
#include "presentation/history_csv.h"

#include <string_view>

#include "common/fixed_decimal.h"

namespace fennow {
namespace {

std::string Line(std::initializer_list<std::string_view> fields, char separator) {
  std::string line;
  for (const std::string_view field : fields) {
    // The first field must not be empty, or the second would follow without a separator.
    if (!line.empty()) line += separator;
    line += field;
  }
  return line + "\r\n";
}

}  // namespace

std::string HistoryCsvHeader(char separator) {
  return Line({"date", "modelCode", "label", "minutes", "powerSavingWh", "reduceCo2g"}, separator);
}

std::string HistoryCsvRow(const PeriodSum& sum, const std::string& label, char separator) {
  return Line(
      {IsoDate(sum.period), std::to_string(sum.modelCode), label, std::to_string(sum.minutes),
       FormatHundredths(sum.whHundredths), FormatHundredths(sum.co2Hundredths)},
      separator);
}

}  // namespace fennow
