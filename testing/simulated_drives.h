#pragma once
// The drive side of a refresh cycle as the program wires it, on the simulated bus of a folder, and
// the stand-ins for the store and the panel that a cycle may leave out.

#include <optional>
#include <string>
#include <vector>

#include "accounting/refresh_cycle.h"
#include "discovery/drive_scanner.h"
#include "driveaccess/simulated_bus.h"
#include "testing/fake_drive_list.h"

namespace fennow::test {

struct NoStore final : AccumulationStore {
  void LoadAccumulation(SavingsLedger&) override {}
  StoreSave SaveAccumulation(const SavingsLedger&) override { return {}; }
  std::optional<StoredTotals> Stored() const override { return std::nullopt; }
};

struct NoDisplay final : Display {
  void UpdateDisplay(std::int32_t, const LedgerEntry&) override {}
};

// The model code of every entry shown, in order.
struct ShownCodes final : Display {
  std::vector<std::int32_t> codes;
  void UpdateDisplay(std::int32_t modelCode, const LedgerEntry&) override {
    codes.push_back(modelCode);
  }
};

// The drives of directory's SimDrives.ini, each one's first reading still to come.
struct SimulatedDrives {
  explicit SimulatedDrives(const std::wstring& directory) : bus(directory) {
    ledger.SetFirstReadingFlags(true);
  }
  SimulatedDrives(const SimulatedDrives&) = delete;
  SimulatedDrives& operator=(const SimulatedDrives&) = delete;

  SimulatedDriveBus bus;
  FakeDriveList list;
  SavingsLedger ledger;
  DriveScanner scanner{bus, list, ledger.listFillingFlag()};
  BusCounterReader counter{bus};
  CurrentDrive current;
};

}  // namespace fennow::test
