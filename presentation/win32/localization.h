#pragma once
// The registry, the current directory and the profile-string reader behind localization.

#include <windows.h>

#include "presentation/localization.h"

namespace fennow {

inline constexpr wchar_t kInstallKeyPath[] = L"SOFTWARE\\KIVO Fennow";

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

class PrivateProfileReader final : public ProfileStringReader {
 public:
  bool CanOpen(const std::wstring& path) override;
  std::wstring Read(const std::wstring& path, const std::wstring& section,
                    const wchar_t* key) override;
};

}  // namespace fennow
