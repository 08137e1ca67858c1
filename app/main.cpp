#include <windows.h>

#include "app/dll_search.h"
#include "app/power_saving_app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Before anything loads a DLL by name. The imports before it are the loader's, all from the
  // system folder: COMCTL32 through the manifest's side-by-side assembly, the rest known DLLs.
  fennow::RestrictDllSearch();
  fennow::TheApp().InitInstance();
  return 0;
}
