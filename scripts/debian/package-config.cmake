# Read by cpack when it runs. With file (to find the programs) and
# dpkg-shlibdeps, the package depends on the libraries its programs link and
# their debugging symbols go to a zarpel-dbgsym package under
# /usr/lib/debug/.build-id/, as Debian keeps them; without, it names the
# libraries by hand and the symbols are only stripped.
find_program(ZARPEL_FILE file)
find_program(ZARPEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZARPEL_FILE AND ZARPEL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
  set(CPACK_STRIP_FILES OFF)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
  set(CPACK_STRIP_FILES ON)
endif()
# dpkg-shlibdeps finds a cross-built program's libraries in the multiarch
# directories of the architecture it is told.
if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  set(ENV{DEB_HOST_ARCH} "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
endif()
