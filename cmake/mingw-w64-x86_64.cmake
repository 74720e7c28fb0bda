# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 x86-64 toolchain.
#
#   cmake -S . -B build-win64 -G Ninja \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# Every x86-64 processor has SSE2, which the compiler uses for all double
# arithmetic. The win32 thread model is preferred, since it needs no
# winpthread; the C and C++ runtimes are linked statically into a library,
# which then imports nothing but KERNEL32 and msvcrt.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TERVALO_MINGW_TRIPLET x86_64-w64-mingw32)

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
