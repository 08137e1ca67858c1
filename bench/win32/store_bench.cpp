// One load and one save of a full accumulation file: our store against the profile functions called
// once per value (4,995 GetPrivateProfileIntW, 4,995 WritePrivateProfileStringW). Prints figures;
// fails only when the two ways disagree on the bytes or the values.

#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "accounting/accumulation_file.h"

namespace fennow {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 50;
constexpr std::array<const wchar_t*, 5> kKeys = {L"Power Saving", L"Reduce CO2", L"Day", L"Hour",
                                                 L"Minute"};

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Timing {
  double load;
  double save;
};

SavingsLedger SampleLedger() {
  SavingsLedger ledger;
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    ledger[code].accumulated = {code % 365, code % 24, code % 60, code * 12.34, code * 7.59};
  }
  return ledger;
}

std::wstring SectionName(std::int32_t code) { return L"Accumulative Data" + std::to_wstring(code); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

Timing Ours(const std::wstring& folder, const SavingsLedger& ledger, SavingsLedger& loaded) {
  AccumulationFile file(folder);
  file.SaveAccumulation(ledger);
  std::vector<double> loads;
  std::vector<double> saves;
  for (int round = 0; round < kRounds; ++round) {
    const Clock::time_point start = Clock::now();
    file.LoadAccumulation(loaded);
    const Clock::time_point loadedAt = Clock::now();
    file.SaveAccumulation(ledger);
    saves.push_back(Milliseconds(Clock::now() - loadedAt));
    loads.push_back(Milliseconds(loadedAt - start));
  }
  return {Median(loads), Median(saves)};
}

// The way of a value per call: the file is emptied, then every key is written and read on its own.
Timing ProfileFunctions(const std::wstring& folder, const SavingsLedger& ledger,
                        SavingsLedger& loaded) {
  const std::wstring path = folder + L"Fennow.ini";
  const Clock::time_point start = Clock::now();
  if (FILE* f = _wfopen(path.c_str(), L"wt")) fclose(f);
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    const AccumulationRecord& r = ledger[code].accumulated;
    const std::wstring section = SectionName(code);
    wchar_t values[5][64];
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
  return {Milliseconds(Clock::now() - savedAt), Milliseconds(savedAt - start)};
}

std::string Bytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
  DeleteFileW((folder + L"Fennow.ini").c_str());
  RemoveDirectoryW(folder.c_str());
}

int Run() {
  const SavingsLedger ledger = SampleLedger();
  const std::wstring oursFolder = NewFolder(L"ours");
  const std::wstring profileFolder = NewFolder(L"profile");

  std::printf("Accumulation file: load plus save of 999 sections of 5 keys\n");
  std::fflush(stdout);
  SavingsLedger oursLoaded;
  const Timing ours = Ours(oursFolder, ledger, oursLoaded);
  SavingsLedger profileLoaded;
  const Timing profile = ProfileFunctions(profileFolder, ledger, profileLoaded);

  const std::string oursBytes = Bytes(oursFolder + L"Fennow.ini");
  const bool sameBytes = oursBytes == Bytes(profileFolder + L"Fennow.ini");
  const bool sameValues = oursLoaded.SameRecords(profileLoaded);
  RemoveFolder(oursFolder);
  RemoveFolder(profileFolder);

  std::printf("  file: %zu bytes\n", oursBytes.size());
  std::printf("  %-34s %10s %10s %10s\n", "", "load ms", "save ms", "total ms");
  std::printf("  %-34s %10.3f %10.3f %10.3f\n", "ours (median of 50 rounds)", ours.load, ours.save,
              ours.load + ours.save);
  std::printf("  %-34s %10.1f %10.1f %10.1f\n", "profile functions, a call per value", profile.load,
              profile.save, profile.load + profile.save);
  std::printf("  ratio: ours is %.0f times faster\n",
              (profile.load + profile.save) / (ours.load + ours.save));
  std::printf("  same bytes: %s, same values: %s\n", sameBytes ? "yes" : "NO",
              sameValues ? "yes" : "NO");
  return sameBytes && sameValues ? 0 : 1;
}

}  // namespace
}  // namespace fennow

int main() { return fennow::Run(); }
