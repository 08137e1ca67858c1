// SimDrives.ini as anyone may write it: the input is the file, and every form feed in it starts
// the version that the next refresh cycle finds (drives come, go and change between cycles). The
// simulated bus must take any text, and the cycles on it must close every handle they open.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "accounting/refresh_cycle.h"
#include "discovery/drive_scanner.h"
#include "driveaccess/simulated_bus.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_folder.h"
#include "testing/fake_drive_list.h"

namespace {

struct NoStore final : fennow::AccumulationStore {
  void LoadAccumulation(fennow::SavingsLedger&) override {}
  fennow::WriteOutcome SaveAccumulation(const fennow::SavingsLedger&) override {
    return fennow::WriteOutcome::kWritten;
  }
};

struct NoDisplay final : fennow::Display {
  void UpdateDisplay(std::int32_t, const fennow::LedgerEntry&) override {}
};

constexpr int kMaxCycles = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fennow::fuzz::FuzzFolder dir("sim-drives-fuzz");
  std::string_view rest(reinterpret_cast<const char*>(data), size);

  fennow::SimulatedDriveBus bus((dir.path() / "").wstring());
  fennow::FakeDriveList list;
  fennow::SavingsLedger ledger;
  fennow::DriveScanner scanner(bus, list, ledger);
  fennow::BusCounterReader counter(bus);
  NoStore store;
  NoDisplay display;
  fennow::CurrentDrive current;
  ledger.SetFirstReadingFlags(true);

  for (int cycle = 0; cycle < kMaxCycles; ++cycle) {
    const std::size_t feed = rest.find('\f');
    dir.Write("SimDrives.ini", rest.substr(0, feed));
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      const auto type = static_cast<std::uint32_t>(bus.DriveTypeOf(letter));
      FUZZ_CHECK(type >= 1 && type <= 6);
    }
    // The last entry, so later cycles read a drive further down the list.
    list.selected = static_cast<int>(list.entries.size()) - 1;
    fennow::RunRefreshCycle({scanner, counter, store, display}, ledger, current);
    FUZZ_CHECK(bus.openHandles() == 0);
    FUZZ_CHECK(bus.strayCloses() == 0);
    FUZZ_CHECK(bus.closes() == bus.opens());
    if (feed == std::string_view::npos) break;
    rest.remove_prefix(feed + 1);
  }
  return 0;
}
