#pragma once
// The program runs with administrator rights on every start, so no DLL it or the system loads on
// its behalf may come from the current folder or the folder the program was started from.

namespace fennow {

// From here on every DLL loaded by name comes from the system folder only. Called first thing.
void RestrictDllSearch();

}  // namespace fennow
