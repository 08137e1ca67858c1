#include "bench/win32/sim_program.h"

#include <cstdio>
#include <fstream>

#include "res/resource.h"

namespace fennow::bench {
namespace {

constexpr wchar_t kInstallKey[] = L"SOFTWARE\\KIVO Fennow";

std::string TwentyThreeDrives() {
  const char* models[] = {"MTX-57N4KV",   "QOR-T407H7", "PK-35N4KV", "MTX-51N4R",
                          "VMTX-39G4K-X", "PJ-71N4RV",  "PK-39N4KV", "PH-33N6V"};
  std::string file;
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    file += std::string("[") + letter +
            "]\nType=cdrom\nVendor=KIVO\nProduct=" + models[(letter - 'D') / 3] +
            "\nCounter=" + std::to_string(100 * letter) + "\nStep=30\n";
  }
  return file;
}

// As a user's file, written long before the program starts: the simulated bus reads a file again
// and again only while it is younger than its time stamp's resolution.
void SetWrittenAnHourAgo(const std::wstring& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t{};
  t.LowPart = now.dwLowDateTime;
  t.HighPart = now.dwHighDateTime;
  t.QuadPart -= 3600ULL * 10'000'000;
  const FILETIME before{t.LowPart, t.HighPart};
  ::SetFileTime(file, nullptr, nullptr, &before);
  ::CloseHandle(file);
}

HWND PanelOf(DWORD processId) {
  struct Search {
    DWORD processId;
    HWND panel;
  } search{processId, nullptr};
  ::EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner != s->processId || ::GetPropW(window, L"FennowSim") == nullptr) return TRUE;
        s->panel = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.panel;
}

}  // namespace

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.erase(folder.find_last_of(L'\\') + 1);
}

SimProgram::SimProgram(const std::wstring& program) {
  wchar_t temp[MAX_PATH];
  ::GetTempPathW(MAX_PATH, temp);
  folder_ = std::wstring(temp) + L"fennow-sim-bench-" + std::to_wstring(::GetCurrentProcessId());
  ::CreateDirectoryW(folder_.c_str(), nullptr);
  const std::wstring drives = folder_ + L"\\SimDrives.ini";
  std::ofstream(drives.c_str(), std::ios::binary) << TwentyThreeDrives();
  SetWrittenAnHourAgo(drives);

  ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInstallKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                    nullptr, &key_, nullptr);
  wchar_t old[512];
  DWORD size = sizeof old;
  DWORD type = 0;
  if (::RegQueryValueExW(key_, L"install", nullptr, &type, reinterpret_cast<BYTE*>(old), &size) ==
          ERROR_SUCCESS &&
      type == REG_SZ) {
    oldInstall_ = std::wstring(old, size / sizeof(wchar_t));
  }
  SetInstall(folder_ + L"\\");

  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder_.c_str(), &startup, &info_)) {
    std::printf("%ls does not start (error %lu)\n", program.c_str(), ::GetLastError());
    info_ = {};
    return;
  }
  // Shown once its first refresh cycle has run.
  for (int waited = 0; waited < 10000; waited += 20) {
    ::Sleep(20);
    const HWND panel = PanelOf(info_.dwProcessId);
    if (panel != nullptr && ::IsWindowVisible(panel)) {
      panel_ = panel;
      return;
    }
  }
  std::printf("%ls shows no panel\n", program.c_str());
}

SimProgram::~SimProgram() {
  if (info_.hProcess != nullptr) {
    if (panel_ != nullptr) {
      ::PostMessageW(panel_, WM_COMMAND, MAKEWPARAM(IDC_CLOSE_BUTTON, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(panel_, IDC_CLOSE_BUTTON)));
    }
    if (::WaitForSingleObject(info_.hProcess, 10000) != WAIT_OBJECT_0) {
      ::TerminateProcess(info_.hProcess, 1);
    }
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
  }
  if (oldInstall_) {
    SetInstall(*oldInstall_);
  } else {
    ::RegDeleteValueW(key_, L"install");
  }
  ::RegCloseKey(key_);
  ::DeleteFileW((folder_ + L"\\SimDrives.ini").c_str());
  ::DeleteFileW((folder_ + L"\\Fennow.ini").c_str());
  ::RemoveDirectoryW(folder_.c_str());
}

void SimProgram::SetInstall(const std::wstring& value) {
  ::RegSetValueExW(key_, L"install", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace fennow::bench
