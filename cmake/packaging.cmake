# Packages: a .deb and a .tar.gz of what `cmake --install` puts.
set(CPACK_PACKAGE_NAME zurpa)
set(CPACK_PACKAGE_VENDOR "zurpa developers")
set(CPACK_PACKAGE_CONTACT "zurpa developers <dev@zurpa.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert signed 8-bit sound samples to unsigned, in place")
set(CPACK_PACKAGE_DESCRIPTION
    "zurpa rewrites a raw 8-bit sound sample in place, from the signed form
used on the Amiga (-128..127, silence at 0) to the unsigned form used by PC
sound software and hardware (0..255, silence at 128). Every byte gains 128,
modulo 256, so running it twice restores the file.")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the binary itself, as dpkg-shlibdeps reads them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
