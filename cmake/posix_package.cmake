# The Debian package of the POSIX host (cpack in the build directory): what
# gets installed, and how.
include(GNUInstallDirs)
# A read-only GOT for what gets installed, as Debian builds its programs.
target_link_options(zarpel PRIVATE -Wl,-z,relro,-z,now)
target_link_options(zarpel-try PRIVATE -Wl,-z,relro,-z,now)
install(TARGETS zarpel zarpel-try RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The manual page names the documentation directory, which depends on the
# prefix: cpack and `cmake --install --prefix` choose it only at install time,
# so the installed page is made then. build/man/zarpel.1 is for reading here.
set(ZARPEL_MAN_DOCS "${PROJECT_SOURCE_DIR}/")
set(ZARPEL_MAN_EXAMPLES "${PROJECT_SOURCE_DIR}/examples/")
configure_file(man/zarpel.1.in man/zarpel.1 @ONLY)
install(CODE "set(ZARPEL_MAN_SOURCE \"${PROJECT_SOURCE_DIR}/man/zarpel.1.in\")
set(ZARPEL_MAN_PAGE \"${PROJECT_BINARY_DIR}/man/installed/zarpel.1\")
set(ZARPEL_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")
set(PROJECT_VERSION \"${PROJECT_VERSION}\")")
install(CODE [[
  if(IS_ABSOLUTE "${ZARPEL_DOCDIR}")
    set(CMAKE_INSTALL_FULL_DOCDIR "${ZARPEL_DOCDIR}")
  else()
    set(CMAKE_INSTALL_FULL_DOCDIR "${CMAKE_INSTALL_PREFIX}/${ZARPEL_DOCDIR}")
  endif()
  set(ZARPEL_MAN_DOCS "${CMAKE_INSTALL_FULL_DOCDIR}/")
  set(ZARPEL_MAN_EXAMPLES "${CMAKE_INSTALL_FULL_DOCDIR}/examples/")
  configure_file("${ZARPEL_MAN_SOURCE}" "${ZARPEL_MAN_PAGE}" @ONLY)
]])
install(FILES ${PROJECT_BINARY_DIR}/man/installed/zarpel.1 man/zarpel-try.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md scripts/debian/copyright scripts/debian/changelog
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarpel)
set(CPACK_PACKAGE_VENDOR "ZarPel developers")
set(CPACK_PACKAGE_CONTACT "ZarPel developers <zarpel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "route-request server for the FBB packet-radio BBS")
set(CPACK_PACKAGE_DESCRIPTION
    "ZarPel answers route requests sent by the users of an FBB BBS: it looks
the requested key up in the BBS's route table hroute.sys and appends the
matching routes, in parts of a configured size, to the BBS's import file
mail.in as private messages to the user. It appends only whole messages.
.
The package also holds zarpel-try, which answers a request in a scratch copy
of a BBS server directory and checks the reply as the BBS would import it,
and an example server directory.")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/COPYING)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack would stamp the build machine's architecture on a cross-built package.
if(CMAKE_CROSSCOMPILING)
  set(ZARPEL_DEBIAN_ARCHITECTURES aarch64-linux-gnu=arm64 arm-linux-gnueabihf=armhf x86_64-linux-gnu=amd64)
  list(FILTER ZARPEL_DEBIAN_ARCHITECTURES INCLUDE REGEX "^${CMAKE_LIBRARY_ARCHITECTURE}=")
  if(NOT ZARPEL_DEBIAN_ARCHITECTURES)
    message(FATAL_ERROR "no Debian architecture known for ${CMAKE_LIBRARY_ARCHITECTURE}")
  endif()
  string(REGEX REPLACE "^.*=" "" CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${ZARPEL_DEBIAN_ARCHITECTURES}")
endif()
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/scripts/debian/package-config.cmake)
set(CPACK_ZARPEL_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_ZARPEL_LINTIAN_OVERRIDES ${PROJECT_SOURCE_DIR}/scripts/debian/lintian-overrides)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/scripts/debian/prepare-package.cmake)
include(CPack)
