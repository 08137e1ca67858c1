#include "app/program.h"

#include "accounting/accumulation_file.h"

namespace fennow {

Program& TheProgram() {
  static Program program;
  return program;
}

void Program::ConnectDrives(const std::wstring& installDirectory, HWND panel) {
  auto file = std::make_unique<AccumulationFile>(installDirectory);
  accumulationFile = file->Path();
  store = std::move(file);
  bus = MakeDriveBus(installDirectory, panel);
  drives = std::make_unique<DriveScanner>(*bus, *driveList, ledger);
  counter = std::make_unique<BusCounterReader>(*bus);
}

}  // namespace fennow
