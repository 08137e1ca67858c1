#include "app/power_saving_app.h"

#include <vector>

#include "app/power_saving_dlg.h"
#include "presentation/win32/window.h"

namespace fennow {
namespace {

// How long another copy may hold the instance marker without a panel: time enough to create its
// panel when starting, or to end when going down.
constexpr ULONGLONG kMarkerPatienceMilliseconds = 5000;
constexpr DWORD kMarkerRetryMilliseconds = 20;
// How long a running copy's panel may take to answer before it is taken for one going down.
constexpr UINT kAnswerMilliseconds = 500;

std::wstring ExecutableBaseName() {
  std::vector<wchar_t> path(MAX_PATH);
  DWORD length;
  while ((length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
         path.size()) {
    path.resize(path.size() * 2);
  }
  std::wstring name(path.data(), length);
  name.erase(0, name.find_last_of(L"\\/") + 1);  // npos + 1 == 0: no directory
  const std::size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return name;
}

// Finds the running copy's panel by its property, restores it from the tray (where it sits
// minimized and hidden) and raises the pop-up it last had active, the panel itself when it has
// none; a pop-up brings the panel that owns it along. One raise only: each activation reaches the
// other process later, as a message, and a raise of the panel as well could arrive after the
// pop-up's and leave the panel in front of its own open about box. False when there is no such
// panel, or none that answers: a killed copy's windows stay until the system has taken its
// process down.
bool RaiseRunningCopy(const std::wstring& instanceName) {
  HWND window = ::GetWindow(::GetDesktopWindow(), GW_CHILD);
  for (;; window = ::GetWindow(window, GW_HWNDNEXT)) {
    if (!::IsWindow(window)) return false;  // not created yet, or already ending
    if (::GetPropW(window, instanceName.c_str()) != nullptr) break;
  }
  DWORD_PTR answer = 0;
  if (::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerMilliseconds,
                            &answer) == 0) {
    return false;
  }
  if (::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
  ::SetForegroundWindow(::GetLastActivePopup(window));
  return true;
}

// Makes the instance marker this copy's, or leaves the start to the copy that holds it: its panel
// is raised and this copy ends. A holder without a panel is starting, or going down with its
// handle not yet closed by the system; the marker is tried again, the handle closed between tries
// so that waiting copies never keep it alive for one another, until it is ours, the panel comes or
// the patience runs out. Ours, the marker stays open as long as the process runs, so that the
// setup, waiting for it to go, knows the program has ended. A marker that cannot be made at all
// (the name taken by another kind of object) tells of no copy: the panel runs without one.
bool TakeMarker(const std::wstring& instanceName) {
  const ULONGLONG deadline = ::GetTickCount64() + kMarkerPatienceMilliseconds;
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    HANDLE marker = ::CreateSemaphoreW(nullptr, 1, 1, instanceName.c_str());
    if (marker == nullptr || ::GetLastError() != ERROR_ALREADY_EXISTS) return true;
    ::CloseHandle(marker);
    if (RaiseRunningCopy(instanceName) || ::GetTickCount64() >= deadline) return false;
    ::Sleep(kMarkerRetryMilliseconds);
  }
}

CPowerSavingApp g_app;

}  // namespace

CPowerSavingApp& TheApp() { return g_app; }

CPowerSavingApp::CPowerSavingApp() : instanceName_(ExecutableBaseName()) {}

BOOL CPowerSavingApp::InitInstance() {
  // The marker is private to the signed-in user: no namespace prefix. Nobody waits on it.
  if (!TakeMarker(instanceName_)) return FALSE;
  CPowerSavingDlg panel;
  panel.DoModal();
  return FALSE;
}

int AppMessageBox(const std::wstring& text, UINT type) {
  return win::CWindow(win::MainWindow()).MessageBox(text, g_app.InstanceName(), type);
}

}  // namespace fennow
