#include "presentation/history_csv.h"

#include <string_view>

namespace fennow {
namespace {

// Hundredths as the file keeps figures: 1.67, -0.05.
std::string Hundredths(std::int64_t hundredths) {
  const std::int64_t whole = hundredths < 0 ? -hundredths : hundredths;
  std::string text = hundredths < 0 ? "-" : "";
  text += std::to_string(whole / 100);
  text += whole % 100 < 10 ? ".0" : ".";
  text += std::to_string(whole % 100);
  return text;
}

std::string Line(std::initializer_list<std::string_view> fields, char separator) {
  std::string line;
  for (const std::string_view field : fields) {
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
       Hundredths(sum.whHundredths), Hundredths(sum.co2Hundredths)},
      separator);
}

}  // namespace fennow
