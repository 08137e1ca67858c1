#include "presentation/win32/localization.h"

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

bool PrivateProfileReader::CanOpen(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

std::wstring PrivateProfileReader::Read(const std::wstring& path, const std::wstring& section,
                                        const wchar_t* key) {
  std::wstring text(65536, L'\0');
  const DWORD length = GetPrivateProfileStringW(section.c_str(), key, L"", text.data(),
                                                static_cast<DWORD>(text.size()), path.c_str());
  text.resize(length);
  return text;
}

}  // namespace fennow
