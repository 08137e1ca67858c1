#pragma once
// Where the program is installed and the files it finds there. The setup names the folder and the
// language in a registry key (common/win32/install.h reads it); every other file of the program
// sits in that folder under the name given here.

#include <cstddef>
#include <optional>
#include <string>

namespace fennow {

// The files in the install directory.
inline constexpr wchar_t kAccumulationFileName[] = L"Fennow.ini";
// The savings over time, beside the totals.
inline constexpr wchar_t kJournalFileName[] = L"Fennow.journal";
inline constexpr wchar_t kLanguageFileName[] = L"language.ini";
inline constexpr wchar_t kHelpPageName[] = L"Help\\help.mht";
// Pictures that, when there, stand in for the built-in background and logo.
inline constexpr wchar_t kSkinFileName[] = L"Picture\\base.bmp";
inline constexpr wchar_t kLogoFileName[] = L"Picture\\Fennow.bmp";
// The drives of the simulated bus.
inline constexpr wchar_t kSimulatedDrivesFileName[] = L"SimDrives.ini";

// A registry string value is read into 512 bytes: 255 UTF-16 units and the terminator.
inline constexpr std::size_t kRegistryValueBytes = 512;

// The program's registry key under HKEY_LOCAL_MACHINE, opened for reading: the product's, or the
// simulator's own.
class InstallKey {
 public:
  virtual ~InstallKey() = default;
  // The units of a string value as stored, whether or not a terminator ends them; none when the key
  // or the value is missing, the value is no string, or it takes more than kRegistryValueBytes.
  virtual std::optional<std::wstring> QueryString(const wchar_t* name) = 0;
};

struct InstallInfo {
  std::wstring installDirectory;    // "install"
  std::wstring languageIdentifier;  // "Installer Langurage", such as "1033"
  // "TextfileDirectory": the folder of an exporter's textfile collector that gets the metrics
  // after every cycle; none are written without it.
  std::wstring textfileDirectory;
};

// Each value stays empty when it is missing or does not fit in kRegistryValueBytes.
InstallInfo ReadInstallInfo(InstallKey& key);

class CurrentDirectory {
 public:
  virtual ~CurrentDirectory() = default;
  virtual std::optional<std::wstring> Read() = 0;
};

// The directory every file beside the program is found in: the registry's, else the current
// directory, else the root of the current drive; always with one final backslash.
std::wstring CompleteInstallDirectory(std::wstring installDirectory, CurrentDirectory& current);

}  // namespace fennow
