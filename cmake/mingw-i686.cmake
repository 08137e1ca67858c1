# The 32-bit check of the drive access code: the pass-through request's layout for i686.
set(FENNOW_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
