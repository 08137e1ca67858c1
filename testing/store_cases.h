/*
 * Pairs the bytes of accumulation files with the records a load must yield. Section() makes the
 * text of one code's section, from a free body or from the five numbers of a record; StoreCases()
 * joins such pieces with handwritten ones and takes Utf16 from profile_cases.h for the wide file.
 * A case lists only the codes that are not all 0, so a test must look at the unlisted codes too,
 * or a record read by mistake goes unnoticed.
 */
#pragma once
// Accumulation files as earlier installs, editors and damage leave them, with the records the
// store must read from them (what GetPrivateProfileIntW reads, as in profile_cases.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/savings.h"
#include "testing/profile_cases.h"

namespace fennow::test::cases {

using namespace std::string_literals;

// What the accumulation store must read from files it did not write itself.
struct StoredRecord {
  std::int32_t code;
  // Filled in the order days, hours, minutes, Wh, g, with the last two in whole units: Power
  // Saving=483 is expected as 4.83.
  AccumulationRecord record;
};

struct StoreCase {
  std::string_view name;
  std::string bytes;
  std::vector<StoredRecord> records;  // every other code reads as all 0
};

// The code follows the name without blank or padding, as in [Accumulative Data1]. The body brings
// its own line ends, and NUL bytes in it are kept.
inline std::string Section(std::int32_t code, std::string_view body) {
  return "[Accumulative Data" + std::to_string(code) + "]\r\n" + std::string(body);
}

// A whole record as the store writes it; Wh and g in hundredths.
inline std::string Section(int code, int wh, int co2, int days, int hours, int minutes) {
  // The joined text is a temporary that the other overload sees as a view; it lives until that
  // call has made its copy.
  return Section(code, "Power Saving=" + std::to_string(wh) +
                           "\r\nReduce CO2=" + std::to_string(co2) +
                           "\r\nDay=" + std::to_string(days) + "\r\nHour=" + std::to_string(hours) +
                           "\r\nMinute=" + std::to_string(minutes) + "\r\n");
}

inline std::vector<StoreCase> StoreCases() {
  const std::string sound = Section(1,
                                    "Power Saving=483\r\nReduce CO2=297\r\nDay=0\r\nHour=4\r\n"
                                    "Minute=20\r\n");
  // Amounts wrap to 32 bits before the division by 100, so 4294967779 becomes 483 and then 4.83.
  // In the NUL case "\0Hour=5" has an empty key and leaves the hours at 0, while "Min\0ute=9" is a
  // key Min and does not hide Minute=8. For code 6 the first Day wins over DAY=9, and Hour=3 in
  // the repeated section is not merged in. The last case expects no record at all.
  return {
      {"a file earlier installs wrote", sound, {{1, {0, 4, 20, 4.83, 2.97}}}},
      {"junk lines around and inside the sections",
       "garbage\r\n;comment\r\n[Accumulative Data1]\r\nPower Saving=483\r\nthis is junk\r\n"
       "Reduce CO2=297\r\n=\r\n==\r\n[ not a section\r\nDay=0\r\nHour=4\r\nMinute=20\r\n",
       {{1, {0, 4, 20, 4.83, 2.97}}}},
      {"lines without =",
       Section(2, "Hour\r\nHour=7\r\nMinute\r\nthe end\r\nDay=3\r\n"),
       {{2, {3, 0, 0, 0, 0}}}},
      {"NUL bytes",
       Section(3, "Day=12\0junk\r\n\0Hour=5\r\nMin\0ute=9\r\nMinute=8\r\n"s) +
           "\0\0\0\r\n[Accumulative Data4\0junk]\r\nDay=4\r\n"s,
       {{3, {12, 0, 8, 0, 0}}, {4, {4, 0, 0, 0, 0}}}},
      {"a UTF-16 file",
       Utf16(u"[Accumulative Data5]\r\nPower Saving=372\r\nReduce CO2=229\r\nDay=1\r\nHour=2\r\n"
             u"Minute=3\r\n",
             false),
       {{5, {1, 2, 3, 3.72, 2.29}}}},
      {"repeated sections and keys",
       Section(6, "Day=1\r\nDAY=9\r\n") + Section(7, "Minute=10\r\n") +
           "[accumulative data6]\r\nDay=2\r\nHour=3\r\n",
       {{6, {1, 0, 0, 0, 0}}, {7, {0, 0, 10, 0, 0}}}},
      {"values beyond 32 bits",
       Section(8, "Power Saving=4294967779\r\nDay=99999999999999999999\r\nHour=2147483648\r\n"),
       {{8, {1661992959, -2147483647 - 1, 0, 4.83, 0}}}},
      {"negative values",
       Section(9, "Power Saving=-250\r\nReduce CO2=-1\r\nHour=-3\r\n"),
       {{9, {0, -3, 0, -2.5, -0.01}}}},
      {"a missing key reads 0",
       Section(10, "Power Saving=5\r\nDay=1\r\nMinute=2\r\n"),
       {{10, {1, 0, 2, 0.05, 0}}}},
      {"leading blanks and trailing text",
       Section(11, "Day=   12abc\r\nHour=\t4 h\r\n"),
       {{11, {12, 4, 0, 0, 0}}}},
      {"line ends of another system",
       "[Accumulative Data12]\nDay=5\n[Accumulative Data13]\rDay=6",
       {{12, {5, 0, 0, 0, 0}}, {13, {6, 0, 0, 0, 0}}}},
      {"names in other case and other order",
       "[ACCUMULATIVE DATA999]\r\nminute=7\r\npower saving=100\r\n",
       {{999, {0, 0, 7, 1, 0}}}},
      {"sections 0, 1000 and near-misses are no codes",
       Section(0, "Day=1\r\n") + Section(1000, "Day=2\r\n") +
           "[Accumulative Data01]\r\nDay=3\r\n[Accumulative Data 14]\r\nDay=4\r\n"
           "[Accumulative Data-1]\r\nDay=5\r\n[AccumulativeData14]\r\nDay=6\r\n",
       {}},
  };
}

}  // namespace fennow::test::cases
