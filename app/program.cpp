/*
 * Creates the one Program on first use and builds its drive side in order, since later parts need
 * the store's path and the bus.
 */
#include "app/program.h"

namespace fennow {

Program& TheProgram() {
  static Program program;
  return program;
}

void Program::ConnectDrives(const std::wstring& installDirectory, HWND panel) {
  store = std::make_unique<AccumulationFile>(installDirectory);
  journal = std::make_unique<JournalFile>(JournalPathBeside(store->Path()));
  bus = MakeDriveBus(installDirectory, panel);
  // driveList must already point to the panel's list, because it is dereferenced here.
  drives = std::make_unique<DriveScanner>(*bus, *driveList, ledger.listFillingFlag());
  counter = std::make_unique<BusCounterReader>(*bus);
}

}  // namespace fennow
