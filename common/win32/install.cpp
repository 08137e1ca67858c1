#include "common/win32/install.h"

#include <array>

namespace fennow {

RegistryInstallKey::RegistryInstallKey(HKEY root, const wchar_t* path) {
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
}

RegistryInstallKey::~RegistryInstallKey() {
  if (key_ != nullptr) RegCloseKey(key_);
}

std::optional<std::wstring> RegistryInstallKey::QueryString(const wchar_t* name) {
  if (key_ == nullptr) return std::nullopt;
  std::array<wchar_t, kRegistryValueBytes / sizeof(wchar_t)> buffer;
  DWORD type = 0;
  DWORD size = sizeof buffer;
  // A longer value gives ERROR_MORE_DATA. The data need not end in a terminator: only the size
  // the call reports is taken, never more.
  if (RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return std::nullopt;
  }
  return std::wstring(buffer.data(), size / sizeof(wchar_t));
}

std::optional<std::wstring> SystemCurrentDirectory::Read() {
  std::wstring directory(65536, L'\0');
  const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data());
  // 0 is failure; a length beyond the buffer is the size a longer directory would need.
  if (length == 0 || length >= directory.size()) return std::nullopt;
  directory.resize(length);
  return directory;
}

}  // namespace fennow
