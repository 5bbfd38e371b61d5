# Cross build for 32-bit Windows with Debian's mingw-w64. The runtime is
# linked statically: the program needs no DLL beyond the system's own.
# QUILLON_MINGW_THREADS picks the compiler's thread model: posix by default
# (the win32 model of this compiler lacks std::thread, which the packer and
# GoogleTest need); setup.exe takes win32 (toolchain-i686-w64-mingw32-win32threads.cmake),
# whose runtime imports nothing that Windows 98 lacks.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

if(NOT QUILLON_MINGW_THREADS)
  set(QUILLON_MINGW_THREADS posix)
endif()
set(QUILLON_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${QUILLON_MINGW_PREFIX}-gcc-${QUILLON_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${QUILLON_MINGW_PREFIX}-g++-${QUILLON_MINGW_THREADS})
set(CMAKE_RC_COMPILER ${QUILLON_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUILLON_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Static libraries only, like the runtime.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_USE_STATIC_LIBS ON)
