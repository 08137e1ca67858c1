#include "app/test_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fennow::test {

InstallDirectory::InstallDirectory() {
  wchar_t temp[MAX_PATH];
  ::GetTempPathW(MAX_PATH, temp);
  static int counter = 0;
  path_ = std::wstring(temp) + L"fennow-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
          std::to_wstring(++counter) + L"\\";
  std::filesystem::create_directories(path_);
  HKEY key;
  ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\KIVO Fennow", 0, nullptr, 0, KEY_SET_VALUE,
                    nullptr, &key, nullptr);
  ::RegSetValueExW(key, L"install", 0, REG_SZ, reinterpret_cast<const BYTE*>(path_.c_str()),
                   static_cast<DWORD>((path_.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(key);
}

InstallDirectory::~InstallDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void InstallDirectory::Write(const std::wstring& name, const std::string& text) const {
  std::ofstream(std::filesystem::path(path_ + name), std::ios::binary) << text;
}

std::string InstallDirectory::Read(const std::wstring& name) const {
  std::ifstream in(std::filesystem::path(path_ + name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Pump(DWORD milliseconds) {
  const DWORD end = ::GetTickCount() + milliseconds;
  do {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    if (milliseconds != 0) ::Sleep(10);
  } while (static_cast<LONG>(::GetTickCount() - end) < 0);
}

COLORREF ScreenPixel(int x, int y) {
  HDC screen = ::GetDC(nullptr);
  const COLORREF colour = ::GetPixel(screen, x, y);
  ::ReleaseDC(nullptr, screen);
  return colour;
}

std::pair<int, int> InkColumns(const RECT& rect, COLORREF colour) {
  std::pair<int, int> columns{-1, -1};
  HDC screen = ::GetDC(nullptr);
  for (int x = rect.left; x < rect.right; ++x) {
    for (int y = rect.top; y < rect.bottom; ++y) {
      if (::GetPixel(screen, x, y) != colour) continue;
      if (columns.first < 0) columns.first = x;
      columns.second = x;
      break;
    }
  }
  ::ReleaseDC(nullptr, screen);
  return columns;
}

std::wstring ClassName(HWND window) {
  wchar_t name[256] = L"";
  ::GetClassNameW(window, name, 256);
  return name;
}

std::wstring TextOf(HWND window) {
  std::vector<wchar_t> text(1024, L'\0');
  DWORD_PTR copied = 0;
  ::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 2000, &copied);
  return std::wstring(text.data(), copied);
}

std::wstring ProgramDirectory() {
  wchar_t path[MAX_PATH];
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring directory(path);
  return directory.substr(0, directory.find_last_of(L'\\') + 1);
}

}  // namespace fennow::test
