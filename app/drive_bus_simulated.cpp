#include "app/program.h"
#include "driveaccess/simulated_bus.h"

namespace fennow {

std::unique_ptr<DriveBus> MakeDriveBus(const std::wstring& installDirectory) {
  return std::make_unique<SimulatedDriveBus>(std::filesystem::path(installDirectory));
}

}  // namespace fennow
