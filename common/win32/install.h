#pragma once
// The registry key the setup writes, and the current directory, behind the install rules.

#include <windows.h>

#include "common/install.h"

namespace fennow {

// Under HKEY_LOCAL_MACHINE, 64-bit view: the product's key, and the simulator's, which no setup
// writes, so that FennowSim.exe never takes an installed product's folder for its own.
inline constexpr wchar_t kInstallKeyPath[] = L"SOFTWARE\\KIVO Fennow";
inline constexpr wchar_t kSimulatorKeyPath[] = L"SOFTWARE\\KIVO Fennow Simulator";

class RegistryInstallKey final : public InstallKey {
 public:
  // Opens the key for reading; when that fails every value reads as missing.
  explicit RegistryInstallKey(HKEY root = HKEY_LOCAL_MACHINE,
                              const wchar_t* path = kInstallKeyPath);
  RegistryInstallKey(const RegistryInstallKey&) = delete;
  RegistryInstallKey& operator=(const RegistryInstallKey&) = delete;
  ~RegistryInstallKey() override;

  std::optional<std::wstring> QueryString(const wchar_t* name) override;

 private:
  HKEY key_ = nullptr;
};

class SystemCurrentDirectory final : public CurrentDirectory {
 public:
  std::optional<std::wstring> Read() override;
};

}  // namespace fennow
