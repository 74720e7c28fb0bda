# Cross-compiles for 32-bit Windows with Debian's MinGW-w64 i686 toolchain.
#
#   cmake -S . -B build-win -G Ninja \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
#
# The processor is named so that the x86 floating-point options apply: SSE2
# doubles, never the x87 stack. The win32 thread model is preferred, since it
# needs no winpthread; the C and C++ runtimes are linked statically into the
# library, which then imports nothing but KERNEL32 and msvcrt.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TERVALO_MINGW_TRIPLET i686-w64-mingw32)

find_program(TERVALO_MINGW_CC NAMES ${TERVALO_MINGW_TRIPLET}-gcc-win32 ${TERVALO_MINGW_TRIPLET}-gcc REQUIRED)
find_program(TERVALO_MINGW_CXX NAMES ${TERVALO_MINGW_TRIPLET}-g++-win32 ${TERVALO_MINGW_TRIPLET}-g++ REQUIRED)
find_program(TERVALO_MINGW_WINDRES NAMES ${TERVALO_MINGW_TRIPLET}-windres REQUIRED)

set(CMAKE_C_COMPILER ${TERVALO_MINGW_CC})
set(CMAKE_CXX_COMPILER ${TERVALO_MINGW_CXX})
set(CMAKE_RC_COMPILER ${TERVALO_MINGW_WINDRES})

set(CMAKE_FIND_ROOT_PATH /usr/${TERVALO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
