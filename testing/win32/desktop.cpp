#include "testing/win32/desktop.h"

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

ScreenGrab::ScreenGrab(const RECT& rect)
    : width_(rect.right - rect.left),
      height_(rect.bottom - rect.top),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width_, -height_, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP copy = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(memory, copy);
  ::BitBlt(memory, 0, 0, width_, height_, screen, rect.left, rect.top, SRCCOPY);
  ::GdiFlush();
  const auto* from = static_cast<const std::uint32_t*>(bits);
  for (std::size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = from[i] & 0xFFFFFF;
  ::SelectObject(memory, old);
  ::DeleteObject(copy);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
}

COLORREF ScreenGrab::At(int x, int y) const {
  const std::uint32_t p = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                  static_cast<std::size_t>(x)];
  return RGB(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
}

std::pair<int, int> InkColumns(const RECT& rect, COLORREF colour) {
  const ScreenGrab grab(rect);
  std::pair<int, int> columns{-1, -1};
  for (int x = 0; x < grab.width(); ++x) {
    for (int y = 0; y < grab.height(); ++y) {
      if (grab.At(x, y) != colour) continue;
      if (columns.first < 0) columns.first = rect.left + x;
      columns.second = rect.left + x;
      break;
    }
  }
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
