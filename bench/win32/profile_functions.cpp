/*
 * Saves a ledger to an accumulation file and loads it back, one profile call per value, timing
 * each half. A benchmark takes a path from NewFolder, passes it with a ledger to ProfileFunctions,
 * and calls RemoveFolder last. Saving and loading share the section names and key order, so both
 * must change together.
 */
#include "bench/win32/profile_functions.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "common/install.h"

namespace fennow::bench {
namespace {

// The order is shared by values and v in ProfileFunctions: index 0 is wh, 2 is days.
constexpr std::array<const wchar_t*, 5> kKeys = {L"Power Saving", L"Reduce CO2", L"Day", L"Hour",
                                                 L"Minute"};

std::wstring SectionName(std::int32_t code) { return L"Accumulative Data" + std::to_wstring(code); }

}  // namespace

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // v must not be empty; an even count gives the upper middle value, so four values give the third
  // smallest.
  return v[v.size() / 2];
}

SavingsLedger SampleLedger() {
  SavingsLedger ledger;
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    // The remainders can be 0, as the days of code 365 are, but wh and co2 grow with the code.
    ledger[code].accumulated = {code % 365, code % 24, code % 60, code * 12.34, code * 7.59};
  }
  return ledger;
}

Timing ProfileFunctions(const std::wstring& folder, const SavingsLedger& ledger,
                        SavingsLedger& loaded) {
  const std::wstring path = folder + kAccumulationFileName;
  const Clock::time_point start = Clock::now();
  if (FILE* f = _wfopen(path.c_str(), L"wt")) fclose(f);
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    const AccumulationRecord& r = ledger[code].accumulated;
    const std::wstring section = SectionName(code);
    wchar_t values[5][64];
    // Stored as whole hundredths: 12.34 is written as 1234 and divided by 100 again on loading.
    swprintf(values[0], 64, L"%0.0f", r.wh * 100.0);
    swprintf(values[1], 64, L"%0.0f", r.co2 * 100.0);
    swprintf(values[2], 64, L"%d", r.days);
    swprintf(values[3], 64, L"%d", r.hours);
    swprintf(values[4], 64, L"%d", r.minutes);
    for (std::size_t k = 0; k < kKeys.size(); ++k) {
      WritePrivateProfileStringW(section.c_str(), kKeys[k], values[k], path.c_str());
    }
  }
  const Clock::time_point savedAt = Clock::now();
  FILE* probe = _wfopen(path.c_str(), L"rt");
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    const std::wstring section = SectionName(code);
    std::int32_t v[5];
    for (std::size_t k = 0; k < kKeys.size(); ++k) {
      v[k] = static_cast<std::int32_t>(
          GetPrivateProfileIntW(section.c_str(), kKeys[k], 0, path.c_str()));
    }
    loaded[code].accumulated = {v[2], v[3], v[4], v[0] / 100.0, v[1] / 100.0};
  }
  if (probe) fclose(probe);
  // Load comes first, as in Timing, though the save ran first.
  return {Milliseconds(Clock::now() - savedAt), Milliseconds(savedAt - start)};
}

std::wstring NewFolder(const wchar_t* name) {
  wchar_t temp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temp);
  const std::wstring folder =
      std::wstring(temp) + L"fennow-bench-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder + L"\\";
}

void RemoveFolder(const std::wstring& folder) {
  DeleteFileW((folder + kAccumulationFileName).c_str());
  // Only an empty directory can be removed, so the file goes first.
  RemoveDirectoryW(folder.c_str());
}

}  // namespace fennow::bench
