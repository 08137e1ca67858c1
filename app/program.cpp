#include "app/program.h"

#include "app/interim_localization.h"

namespace fennow {

Program& TheProgram() {
  static Program program;
  return program;
}

void Program::ConnectDrives(const std::wstring& installDirectory) {
  accumulationFile = installDirectory + L"Fennow.ini";
  store = std::make_unique<NoAccumulationStore>();
  bus = MakeDriveBus(installDirectory);
  drives = std::make_unique<DriveScanner>(*bus, *driveList, ledger);
  counter = std::make_unique<BusCounterReader>(*bus);
}

}  // namespace fennow
