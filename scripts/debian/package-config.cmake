# Read by cpack when it runs. The programs go into the package stripped; with
# file (to find the programs) and dpkg-shlibdeps, the package depends on the
# libraries its programs link, as Debian computes it; without, it names them
# by hand. No debugging-symbols package: CPack's (3.25) lists build-tree paths
# in its md5sums and carries no copyright, so lintian and dpkg --verify refuse
# it; the unstripped programs stay in the build directory for a debugger.
find_program(ZARPEL_FILE file)
find_program(ZARPEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZARPEL_FILE AND ZARPEL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps finds a cross-built program's libraries in the multiarch
# directories of the architecture it is told.
if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  set(ENV{DEB_HOST_ARCH} "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
endif()
