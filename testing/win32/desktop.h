#pragma once
// Helpers of the tests under Wine: a scratch install directory named in the registry,
// message pumping, the screen's pixels and the windows of other processes.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/eventually.h"
#include "testing/test_folder.h"

namespace fennow::test {

// The registry keys under HKEY_LOCAL_MACHINE whose "install" value names the install directory:
// the product's, which Fennow.exe and fennowctl read, and the one of FennowSim.exe and of every
// test program linking the simulated bus.
inline constexpr wchar_t kProductKey[] = L"SOFTWARE\\KIVO Fennow";
inline constexpr wchar_t kSimulatorKey[] = L"SOFTWARE\\KIVO Fennow Simulator";

// The "install" value of key set to folder, or removed without one, for as long as it lives; then
// the value it replaced comes back.
class InstallValue {
 public:
  InstallValue(const wchar_t* key, const std::optional<std::wstring>& folder);
  ~InstallValue();
  InstallValue(const InstallValue&) = delete;
  InstallValue& operator=(const InstallValue&) = delete;

 private:
  const wchar_t* key_;
  std::optional<std::wstring> replaced_;
};

// A test folder that the install value of key names while it lives.
class InstallDirectory : public TestFolder {
 public:
  explicit InstallDirectory(const wchar_t* key) : value_(key, Directory()) {}

 private:
  InstallValue value_;
};

// Dispatches this thread's messages for at least milliseconds (just what is queued for 0).
void Pump(DWORD milliseconds = 0);

COLORREF ScreenPixel(int x, int y);

// The colour a layered window leaves out, or nothing when it keys none.
std::optional<COLORREF> ColourKey(HWND window);

// What the screen shows in rect (screen coordinates), taken in one copy.
class ScreenGrab {
 public:
  explicit ScreenGrab(const RECT& rect);
  int width() const { return width_; }
  int height() const { return height_; }
  // x and y count from the rectangle's top left corner.
  COLORREF At(int x, int y) const;
  // Top-down rows of 0x00RRGGBB.
  const std::vector<std::uint32_t>& Pixels() const { return pixels_; }
  bool operator==(const ScreenGrab& other) const = default;

 private:
  int width_;
  int height_;
  std::vector<std::uint32_t> pixels_;  // top-down rows of 0x00RRGGBB
};

// Writes width x height pixels (top-down rows of 0x00RRGGBB) to path as a 24-bit BMP.
void WriteBmp(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels);

// Where the screen shows colour inside rect (screen coordinates): the first and last column, or
// -1 when it does not.
std::pair<int, int> InkColumns(const RECT& rect, COLORREF colour);

// The top-level windows of a process, in Z order.
std::vector<HWND> TopLevelWindows(DWORD processId);
// The process's panel: its window that carries the instance marker, the program's base name;
// null while there is none.
HWND PanelOf(DWORD processId, const std::wstring& instanceName);
// The process's visible message box with the caption; null while there is none.
HWND MessageBoxOf(DWORD processId, const std::wstring& caption);
// Fennow.exe on a machine without the maker's drives: its panel, once the no-drive message that
// comes after the first cycle is answered; null when either does not come.
HWND PanelPastTheNoDriveMessage(DWORD processId);

std::wstring ClassName(HWND window);
// A window's text through WM_GETTEXT, which also reaches the controls of other processes.
std::wstring TextOf(HWND window);
// The directory of this test program, where the programs under test are built too.
std::wstring ProgramDirectory();

}  // namespace fennow::test
