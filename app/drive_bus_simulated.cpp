#include <windows.h>
// dbt.h needs windows.h before it.
#include <dbt.h>

#include <utility>

#include "app/program.h"
#include "common/win32/install.h"
#include "driveaccess/simulated_bus.h"

namespace fennow {
namespace {

// Beside the panel's refresh timer 0.
constexpr UINT_PTR kWatchTimer = 1;
constexpr UINT kWatchMilliseconds = 1000;

SimulatedDriveBus* g_watched = nullptr;

// Tells the panel of the simulated drives that went and came, as the system tells of volumes.
void CALLBACK TellOfDriveChanges(HWND panel, UINT, UINT_PTR, DWORD) {
  const DriveChanges changes = g_watched->TakeChanges();
  const std::pair<UINT, DriveLetters> events[] = {{DBT_DEVICEREMOVECOMPLETE, changes.removed},
                                                  {DBT_DEVICEARRIVAL, changes.arrived}};
  for (const auto& [event, letters] : events) {
    if (letters == 0) continue;
    DEV_BROADCAST_VOLUME volume{sizeof volume, DBT_DEVTYP_VOLUME, 0, letters, 0};
    ::SendMessageW(panel, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&volume));
  }
}

}  // namespace

const wchar_t* const kProgramKeyPath = kSimulatorKeyPath;

std::unique_ptr<DriveBus> MakeDriveBus(const std::wstring& installDirectory, HWND panel) {
  auto bus = std::make_unique<SimulatedDriveBus>(installDirectory);
  bus->TakeChanges();  // the drives there at start are no news
  g_watched = bus.get();
  // A timer of the panel's: it ends with the panel, before the bus does.
  ::SetTimer(panel, kWatchTimer, kWatchMilliseconds, TellOfDriveChanges);
  return bus;
}

}  // namespace fennow
