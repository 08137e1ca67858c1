// Whole refresh cycles on drives that answer anything: types, opens, INQUIRY texts, counter
// replies, sense data and failed calls all come from the input (fuzz/fuzz_bus.h), and one byte
// before each cycle picks the drive list's entry. Every handle must be closed by the end of its
// cycle, and only drives the scan kept may be read.

#include <cstddef>
#include <cstdint>

#include "accounting/refresh_cycle.h"
#include "discovery/drive_scanner.h"
#include "fuzz/fuzz_bus.h"
#include "fuzz/fuzz_check.h"
#include "testing/fake_drive_list.h"
#include "testing/simulated_drives.h"

namespace {

constexpr int kCycles = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fennow::fuzz::ByteReader in(data, size);
  fennow::fuzz::FuzzBus bus(in);
  fennow::test::FakeDriveList list;
  fennow::SavingsLedger ledger;
  fennow::DriveScanner scanner(bus, list, ledger.listFillingFlag());
  fennow::BusCounterReader counter(bus);
  fennow::test::NoStore store;
  fennow::test::ShownCodes display;
  fennow::CurrentDrive current;
  ledger.SetFirstReadingFlags(true);

  for (int cycle = 0; cycle < kCycles && (cycle == 0 || !in.empty()); ++cycle) {
    if (cycle > 0) {
      // The user picks an entry, or the list has none.
      list.selected = static_cast<int>(in.Byte() % (list.entries.size() + 1)) - 1;
    }
    fennow::RunRefreshCycle({scanner, counter, store, display}, ledger, current);
    if (cycle == 0 && current.modelCode == 0) ledger.SetFirstReadingFlags(false);

    FUZZ_CHECK(bus.openHandles() == 0);
    FUZZ_CHECK(list.entries.size() <= fennow::kDriveSlots);
    FUZZ_CHECK(display.codes.size() == static_cast<std::size_t>(cycle) + 1);
    FUZZ_CHECK(display.codes.back() == current.modelCode);
    FUZZ_CHECK(current.modelCode >= 0 && current.modelCode <= 344);
    if (current.modelCode != 0) {
      const auto& slot = scanner.slots()[static_cast<std::size_t>(current.slotIndex)];
      FUZZ_CHECK(slot.modelCode == current.modelCode && slot.handle == current.handle);
    }
    const fennow::LedgerEntry& none = ledger[0];
    FUZZ_CHECK(none.currentWh == 0.0 && none.accumulated.wh == 0.0 &&
               none.accumulated.minutes == 0 && none.accumulated.days == 0);
    for (const fennow::LedgerEntry& e : ledger.entries) {
      FUZZ_CHECK(e.accumulated.minutes >= 0 && e.accumulated.minutes < 60);
      FUZZ_CHECK(e.accumulated.hours >= 0 && e.accumulated.hours < 24);
    }
  }
  return 0;
}
