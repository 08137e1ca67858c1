#pragma once
// What the benchmarks under Windows share: their clock, medians, scratch folders and the load plus
// save of a full accumulation file the profile-function way, a call per value, that the store's
// own way is measured against.

#include <chrono>
#include <string>
#include <vector>

#include "accounting/savings.h"

namespace fennow::bench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v);

struct Timing {
  double load;  // ms
  double save;  // ms
};

// Records of all 999 stored codes, none of them zero.
SavingsLedger SampleLedger();

// The file is emptied, then each of the 4,995 values is written with WritePrivateProfileStringW,
// then each is read back with GetPrivateProfileIntW into loaded.
Timing ProfileFunctions(const std::wstring& folder, const SavingsLedger& ledger,
                        SavingsLedger& loaded);

// A fresh folder under the temporary one, named by this process and name; ends in a backslash.
std::wstring NewFolder(const wchar_t* name);
// Removes the folder with its accumulation file.
void RemoveFolder(const std::wstring& folder);

}  // namespace fennow::bench
