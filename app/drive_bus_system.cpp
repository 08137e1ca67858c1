/*
 * Gives the program its Win32 drive bus and key path; linking drive_bus_simulated.cpp too would
 * define both names twice.
 */
#include "app/program.h"
#include "common/win32/install.h"
#include "driveaccess/win32/drive_bus.h"

namespace fennow {

const wchar_t* const kProgramKeyPath = kInstallKeyPath;

std::unique_ptr<DriveBus> MakeDriveBus(const std::wstring&, HWND) {
  return std::make_unique<Win32DriveBus>();
}

}  // namespace fennow
