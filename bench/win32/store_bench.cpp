// One load and one save of a full accumulation file: our store against the profile functions called
// once per value (4,995 GetPrivateProfileIntW, 4,995 WritePrivateProfileStringW). Prints figures;
// fails only when the two ways disagree on the bytes or the values.

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "accounting/accumulation_file.h"
#include "bench/win32/profile_functions.h"
#include "common/install.h"
#include "testing/same_records.h"

namespace fennow {
namespace {

using namespace bench;

// The table label in Run spells out this 50 as text, so both have to change together.
constexpr int kRounds = 50;

// Gives the median load and save times in milliseconds and leaves in loaded what the last round
// read. The first save lies outside the timing: it puts the file there, so that round one has
// something to load.
Timing Ours(const std::wstring& folder, const SavingsLedger& ledger, SavingsLedger& loaded) {
  AccumulationFile file(folder);
  file.SaveAccumulation(ledger);
  std::vector<double> loads;
  std::vector<double> saves;
  loaded = ledger;  // as a cycle does it: the loaded ledger is the one saved
  for (int round = 0; round < kRounds; ++round) {
    // The clock reading between the two calls ends the load and starts the save. Both durations
    // are stored only after the save has returned, so growing the vectors is never timed.
    const Clock::time_point start = Clock::now();
    file.LoadAccumulation(loaded);
    const Clock::time_point loadedAt = Clock::now();
    file.SaveAccumulation(loaded);
    saves.push_back(Milliseconds(Clock::now() - loadedAt));
    loads.push_back(Milliseconds(loadedAt - start));
  }
  return {Median(loads), Median(saves)};
}

// Binary mode keeps the line ends as they are on disk, so the comparison in Run covers them too. A
// file that cannot be opened reads as an empty string.
std::string Bytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

  // Both files have to be read before their folders are removed below. The name is appended
  // without a separator, so the folder text has to bring its own final backslash.
  const std::string oursBytes = Bytes(oursFolder + kAccumulationFileName);
  const bool sameBytes = oursBytes == Bytes(profileFolder + kAccumulationFileName);
  const bool sameValues = test::SameRecords(oursLoaded, profileLoaded);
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
