#include "app/dll_search.h"

#include <windows.h>

namespace fennow {

void RestrictDllSearch() {
  // Looked up by name: Windows 7 has it only with its KB2533623 update, and without it the
  // program must still start.
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  const auto setDefaultDllDirectories =
      reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void (*)()>(
          ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (setDefaultDllDirectories != nullptr) setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Takes the current folder out of the search where the call above is missing.
  ::SetDllDirectoryW(L"");
}

}  // namespace fennow
