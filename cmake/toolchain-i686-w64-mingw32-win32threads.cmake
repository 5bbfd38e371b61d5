# The cross build of setup.exe: mingw-w64's win32 thread model. Its runtime
# takes threads and locks from the system itself, where the posix model's
# library (winpthreads) imports functions that Windows 98 and 2000 lack.
set(QUILLON_MINGW_THREADS win32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-i686-w64-mingw32.cmake)
