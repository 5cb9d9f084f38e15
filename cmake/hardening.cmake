# Hardened binaries for every target after this point.
#
# Linux: the hardening that Debian's dpkg-buildflags gives with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all (stack protector, fortified libc
# calls, read-only relocations, immediate binding; PIE is the compiler's
# default), plus stack clash protection, and control-flow protection where
# the processor has it (an error for the ARM compilers). Only the hardening
# flags: dpkg-buildflags also brings -g -O2, which would replace the
# optimisation that the vectorised flip relies on.
#
# Windows: the stack protector and fortified calls, which with -static need
# libssp and add only ADVAPI32.dll, a system DLL; binutils already marks the
# executable for ASLR (dynamic base, high entropy) and NX.
#
# MS-DOS keeps its own flags (src/dos/CMakeLists.txt).
if(ZURPA_DOS OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
endif()

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
# glibc refuses _FORTIFY_SOURCE without optimisation (the sanitize build).
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)

if(WIN32)
    add_link_options(-fstack-protector-strong)
    link_libraries(ssp)
    return()
endif()

add_compile_options(-fstack-clash-protection)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
    add_compile_options(-fcf-protection)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
