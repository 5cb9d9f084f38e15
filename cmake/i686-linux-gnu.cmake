# Cross-compiles a 32-bit x86 Linux zurpa with Debian's g++-i686-linux-gnu,
# statically linked, so that it runs on an x86-64 kernel with no 32-bit C
# library installed, and lives beside the other cross compilers (the
# multilib packages conflict with them).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

find_program(CMAKE_CXX_COMPILER NAMES i686-linux-gnu-g++ REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The detector's byte tests (src/hosted/byte_lanes.h) are inline functions
# on 16-byte vectors. Without SSE, which this build does not assume, GCC
# warns that such a function would pass them differently across a call;
# none is ever called across a library's boundary.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
