// SimDrives.ini as anyone may write it: the input is the file, and every form feed in it starts
// the version that the next refresh cycle finds (drives come, go and change between cycles). The
// simulated bus must take any text, the cycles on it must close every handle they open, and the
// drive list must have one entry per kept drive, entry k for slot k.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_folder.h"
#include "testing/simulated_drives.h"
#include "testing/test_folder.h"

namespace {

constexpr int kMaxCycles = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fennow::test::TestFolder dir("fennow-sim-drives-fuzz",
                                            fennow::fuzz::FuzzFolderBase());
  std::string_view rest(reinterpret_cast<const char*>(data), size);

  fennow::test::SimulatedDrives drives(dir.Directory());
  auto& [bus, list, ledger, scanner, counter, current] = drives;
  fennow::test::NoStore store;
  fennow::test::NoDisplay display;

  for (int cycle = 0; cycle < kMaxCycles; ++cycle) {
    const std::size_t feed = rest.find('\f');
    dir.Write("SimDrives.ini", rest.substr(0, feed));
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      const auto type = static_cast<std::uint32_t>(bus.DriveTypeOf(letter));
      FUZZ_CHECK(type >= 1 && type <= 6);
    }
    for (const std::string& device : bus.Devices()) {
      FUZZ_CHECK(device.size() == 2 && device[0] >= 'D' && device[0] <= 'Z' && device[1] == ':');
      FUZZ_CHECK(bus.DriveTypeOf(device[0]) == fennow::DriveType::CdRom);
    }
    // The last entry, so later cycles read a drive further down the list.
    list.selected = static_cast<int>(list.entries.size()) - 1;
    fennow::RunRefreshCycle({scanner, counter, store, display}, ledger, current);
    FUZZ_CHECK(bus.openHandles() == 0);
    FUZZ_CHECK(bus.strayCloses() == 0);
    FUZZ_CHECK(bus.closes() == bus.opens());
    std::size_t kept = 0;
    while (kept < fennow::kDriveSlots && scanner.slots()[kept].handle != 0) ++kept;
    FUZZ_CHECK(list.entries.size() == kept);
    const fennow::DriveChanges changes = bus.TakeChanges();
    FUZZ_CHECK(((changes.arrived | changes.removed) >> 26) == 0);
    if (feed == std::string_view::npos) break;
    rest.remove_prefix(feed + 1);
  }
  return 0;
}
