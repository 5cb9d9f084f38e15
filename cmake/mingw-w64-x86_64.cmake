# Cross-compiles for 64-bit Windows with Debian's mingw-w64 toolchain
# (package g++-mingw-w64-x86-64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZURPA_MINGW_PREFIX x86_64-w64-mingw32)
# The POSIX-threads flavour where Debian installs both; this tool needs no
# threads either way.
find_program(CMAKE_CXX_COMPILER NAMES ${ZURPA_MINGW_PREFIX}-g++-posix ${ZURPA_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ZURPA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZURPA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# One self-contained zurpa.exe: no libstdc++ or libgcc DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
