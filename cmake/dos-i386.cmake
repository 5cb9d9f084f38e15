# Builds the MS-DOS executable with Debian's own g++ and binutils: -m16
# makes code that runs in real mode (32-bit instructions with size
# prefixes, so a 386 or later), freestanding, on the project's own small
# runtime in src/dos instead of a C library.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(ZURPA_DOS ON)

find_program(CMAKE_CXX_COMPILER NAMES g++ REQUIRED)
find_program(ZURPA_OBJCOPY NAMES objcopy REQUIRED)
find_program(ZURPA_NM NAMES nm REQUIRED)
# Nothing links without the runtime, so the compiler checks stop at a library.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
