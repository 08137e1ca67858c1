#pragma once
// What the program keeps for its whole life: the savings ledger, the current drive, the drive side
// (bus, scanner with its slot table, counter reader, accumulation store), the bitmap set and the
// about box's texts. Touched by the user-interface thread alone.

#include <windows.h>

#include <memory>
#include <string>

#include "accounting/accumulation_file.h"
#include "accounting/journal.h"
#include "accounting/refresh_cycle.h"
#include "accounting/savings.h"
#include "app/bitmap_set.h"
#include "discovery/drive_list.h"
#include "discovery/drive_scanner.h"
#include "driveaccess/device.h"

namespace fennow {

struct AboutTexts {
  std::wstring maker;      // A005
  std::wstring product;    // A006
  std::wstring copyright;  // A007
};

struct Program {
  SavingsLedger ledger;
  CurrentDrive current;
  BitmapSet bitmaps;
  AboutTexts about;
  DriveList* driveList = nullptr;  // the panel's drop-down list, once the panel exists

  std::unique_ptr<DriveBus> bus;
  std::unique_ptr<DriveScanner> drives;
  std::unique_ptr<CounterReader> counter;
  std::unique_ptr<AccumulationFile> store;
  std::unique_ptr<JournalFile> journal;  // beside the store

  // Connects the drive side for the install directory (it ends in a backslash) and the panel.
  void ConnectDrives(const std::wstring& installDirectory, HWND panel);
};

Program& TheProgram();

// The drive bus of this program, chosen at link time: the Windows drives in Fennow.exe, the
// drives described in the install directory's SimDrives.ini in FennowSim.exe. Either way the panel
// hears of drives that come and go through WM_DEVICECHANGE: from the system, or from the
// simulated bus as the file changes.
std::unique_ptr<DriveBus> MakeDriveBus(const std::wstring& installDirectory, HWND panel);

// The registry key under HKEY_LOCAL_MACHINE that names this program's install directory and
// language, chosen at link time with the bus: the product's in Fennow.exe, one of its own in
// FennowSim.exe, so that the simulator never takes an installed product's folder for its own and
// rewrites the totals there.
extern const wchar_t* const kProgramKeyPath;

}  // namespace fennow
