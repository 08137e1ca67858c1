# The Windows build: 64-bit programs.
set(FENNOW_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
