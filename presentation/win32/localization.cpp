#include "presentation/win32/localization.h"

namespace fennow {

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
