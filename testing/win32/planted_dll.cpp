// A DLL for dll_search_test to plant beside the test program and in the current folder.
extern "C" __declspec(dllexport) int FennowPlanted() { return 1; }
