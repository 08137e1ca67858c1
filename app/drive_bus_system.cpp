#include "app/program.h"
#include "driveaccess/win32/drive_bus.h"

namespace fennow {

std::unique_ptr<DriveBus> MakeDriveBus(const std::wstring&, HWND) {
  return std::make_unique<Win32DriveBus>();
}

}  // namespace fennow
