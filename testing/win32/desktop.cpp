/*
 * Gives tests a view of the desktop from outside the programs they run, and a temporary change to
 * the registry. InstallValue reads the old value, writes the new one and writes the old one back
 * when destroyed. Screen contents pass through ScreenGrab, which copies a rectangle once and then
 * answers from memory; InkColumns searches such a copy. The window finders filter what
 * TopLevelWindows collects, and return null when nothing matches.
 */
#include "testing/win32/desktop.h"

#include <fstream>
#include <vector>

namespace fennow::test {

namespace {

std::optional<std::wstring> ReadInstallValue(const wchar_t* key) {
  wchar_t value[MAX_PATH];
  DWORD size = sizeof value;
  // RegGetValueW terminates the string it returns, so the buffer converts directly. A missing key
  // or value, or one of another type, gives nullopt.
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, key, L"install", RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

void WriteInstallValue(const wchar_t* key, const std::optional<std::wstring>& value) {
  if (!value) {
    ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, key, L"install");
    return;
  }
  HKEY opened;
  // Creates the key when it is absent and opens it otherwise. The size written below is in bytes
  // and includes the terminator.
  if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened,
                        nullptr) != ERROR_SUCCESS) {
    return;
  }
  ::RegSetValueExW(opened, L"install", 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                   static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(opened);
}

}  // namespace

// replaced_ is read before the body writes, or the destructor would restore the new value. Only
// the pointer key is kept, so its string must outlive the object.
InstallValue::InstallValue(const wchar_t* key, const std::optional<std::wstring>& folder)
    : key_(key), replaced_(ReadInstallValue(key)) {
  WriteInstallValue(key_, folder);
}

InstallValue::~InstallValue() { WriteInstallValue(key_, replaced_); }

void Pump(DWORD milliseconds) {
  const DWORD end = ::GetTickCount() + milliseconds;
  do {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    // Yields between rounds while waiting. The signed difference below survives the tick count's
    // wrap: with end at 5 and the count at 0xFFFFFFFB it is -10, so the loop goes on.
    if (milliseconds != 0) ::Sleep(10);
  } while (static_cast<LONG>(::GetTickCount() - end) < 0);
}

COLORREF ScreenPixel(int x, int y) {
  HDC screen = ::GetDC(nullptr);
  const COLORREF colour = ::GetPixel(screen, x, y);
  ::ReleaseDC(nullptr, screen);
  return colour;
}

std::optional<COLORREF> ColourKey(HWND window) {
  COLORREF key = 0;
  BYTE alpha = 0;
  DWORD flags = 0;
  // The flags must equal LWA_COLORKEY exactly, so a window that also uses alpha gives nullopt.
  if (!(::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) ||
      !::GetLayeredWindowAttributes(window, &key, &alpha, &flags) || flags != LWA_COLORKEY) {
    return std::nullopt;
  }
  return key;
}

ScreenGrab::ScreenGrab(const RECT& rect)
    : width_(rect.right - rect.left),
      height_(rect.bottom - rect.top),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {
  BITMAPINFO info{};
  // The negative height makes the rows top-down, and 32-bit pixels need no row padding, so bits
  // and pixels_ share one index.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width_, -height_, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP copy = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(memory, copy);
  ::BitBlt(memory, 0, 0, width_, height_, screen, rect.left, rect.top, SRCCOPY);
  ::GdiFlush();
  const auto* from = static_cast<const std::uint32_t*>(bits);
  // The top byte carries no colour; clearing it keeps it out of comparisons between grabs.
  // GdiFlush has to come first, because GDI may still be batching the copy.
  for (std::size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = from[i] & 0xFFFFFF;
  ::SelectObject(memory, old);
  ::DeleteObject(copy);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
}

COLORREF ScreenGrab::At(int x, int y) const {
  // Unchecked: x and y must lie inside the grab. COLORREF holds red in its low byte, so a stored
  // 0x00FF8000 returns as 0x000080FF.
  const std::uint32_t p = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                  static_cast<std::size_t>(x)];
  return RGB(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
}

void WriteBmp(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels) {
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  const int stride = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER file{0x4D42, 0, 0, 0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
  BITMAPINFOHEADER info{sizeof info, width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info), sizeof info);
  // Reused for each row; the pixel loop never touches the padding, which stays zero.
  std::string row(static_cast<std::size_t>(stride), '\0');
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                     static_cast<std::size_t>(x)];
      row[static_cast<std::size_t>(x) * 3] = static_cast<char>(p);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<char>(p >> 8);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<char>(p >> 16);
    }
    out.write(row.data(), stride);
  }
}

std::pair<int, int> InkColumns(const RECT& rect, COLORREF colour) {
  const ScreenGrab grab(rect);
  std::pair<int, int> columns{-1, -1};
  for (int x = 0; x < grab.width(); ++x) {
    for (int y = 0; y < grab.height(); ++y) {
      if (grab.At(x, y) != colour) continue;
      // Columns are scanned left to right, so the first hit sets both ends and later ones move
      // only the second. With rect.left 100 and hits in columns 3 and 7 the result is 103 and 107.
      if (columns.first < 0) columns.first = rect.left + x;
      columns.second = rect.left + x;
      break;
    }
  }
  return columns;
}

std::vector<HWND> TopLevelWindows(DWORD processId) {
  struct Search {
    DWORD processId;
    std::vector<HWND> found;
  } search{processId, {}};
  ::EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        // The callback captures nothing, as EnumWindows needs a plain function pointer; its state
        // arrives through param.
        auto* s = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner == s->processId) s->found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND PanelOf(DWORD processId, const std::wstring& instanceName) {
  for (HWND window : TopLevelWindows(processId)) {
    if (::GetPropW(window, instanceName.c_str()) != nullptr) return window;
  }
  return nullptr;
}

HWND MessageBoxOf(DWORD processId, const std::wstring& caption) {
  for (HWND window : TopLevelWindows(processId)) {
    // The text is compared last because TextOf sends a message that can wait on the other process.
    if (ClassName(window) == L"#32770" && ::IsWindowVisible(window) && TextOf(window) == caption) {
      return window;
    }
  }
  return nullptr;
}

HWND PanelPastTheNoDriveMessage(DWORD processId) {
  HWND box = nullptr;
  if (!Eventually([&] { return (box = MessageBoxOf(processId, L"Fennow")) != nullptr; })) {
    return nullptr;
  }
  ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  HWND panel = nullptr;
  // The result can be ignored: panel holds what the last poll found, null included.
  Eventually([&] { return (panel = PanelOf(processId, L"Fennow")) != nullptr; });
  return panel;
}

std::wstring ClassName(HWND window) {
  wchar_t name[256] = L"";
  ::GetClassNameW(window, name, 256);
  return name;
}

std::wstring TextOf(HWND window) {
  std::vector<wchar_t> text(1024, L'\0');
  // Stays 0 if the window does not answer within two seconds, which makes the result empty. Longer
  // texts are cut to 1023 characters.
  DWORD_PTR copied = 0;
  ::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 2000, &copied);
  return std::wstring(text.data(), copied);
}

std::wstring ProgramDirectory() {
  wchar_t path[MAX_PATH];
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring directory(path);
  // Keeps the trailing backslash, so a file name can be appended directly.
  return directory.substr(0, directory.find_last_of(L'\\') + 1);
}

}  // namespace fennow::test
