# The zip for a Windows BBS (cpack in the build directory): zarpel.exe, the
# README, the licence when the tree has one, and the example server
# directory, every text file with CR LF line ends, as the host's text lines.
install(TARGETS zarpel RUNTIME DESTINATION .)
install(FILES README.md DESTINATION .)
if(EXISTS ${PROJECT_SOURCE_DIR}/COPYING)
  install(FILES COPYING DESTINATION .)
endif()
install(DIRECTORY examples/ DESTINATION examples)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zarpel)
set(CPACK_PACKAGE_VENDOR "ZarPel developers")
set(CPACK_PACKAGE_FILE_NAME zarpel-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/windows_line_ends.cmake)
include(CPack)
