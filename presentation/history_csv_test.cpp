/*
 * Checks the exact bytes of the header and rows with comma and tab, including day 0 and negative
 * sums.
 */
#include "presentation/history_csv.h"

#include <gtest/gtest.h>

namespace fennow {
namespace {

TEST(HistoryCsv, AHeaderAndOneRowPerDayAndModelEachEndingInCrLf) {
  EXPECT_EQ(HistoryCsvHeader(), "date,modelCode,label,minutes,powerSavingWh,reduceCo2g\r\n");
  EXPECT_EQ(HistoryCsvHeader('\t'),
            "date\tmodelCode\tlabel\tminutes\tpowerSavingWh\treduceCo2g\r\n");
  // Each sum lists the day, model, minutes, then hundredths of Wh and of grams. Day 20'805 after
  // 1970-01-01 is 2026-12-18; -5 must keep its sign as -0.05, and 314'374 stays 3143.74 instead of
  // turning into kWh.
  const struct {
    PeriodSum sum;
    std::string label;
    char separator;
    std::string row;
  } cases[] = {
      {{20'805, 1, 90, 167, 103}, "DVD", ',', "2026-12-18,1,DVD,90,1.67,1.03\r\n"},
      {{20'805, 1, 90, 167, 103}, "DVD", '\t', "2026-12-18\t1\tDVD\t90\t1.67\t1.03\r\n"},
      {{0, 999, 0, 0, 5}, "Blu-ray", ',', "1970-01-01,999,Blu-ray,0,0.00,0.05\r\n"},
      {{20'805, 7, -3, -5, -120}, "CD", ',', "2026-12-18,7,CD,-3,-0.05,-1.20\r\n"},
      {{20'805, 2, 60, 314'374, 10}, "BD", ',', "2026-12-18,2,BD,60,3143.74,0.10\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(HistoryCsvRow(c.sum, c.label, c.separator), c.row);
}

}  // namespace
}  // namespace fennow
