# The zip for a Windows BBS (cpack in the build directory): one folder,
# ZARPEL, a name the server's own name rules take (a request path or a table
# directory through a folder such as zarpel-1.0.0-win64 would be refused),
# with zarpel.exe, zarpel-try.exe (the try and the setup check), the sysop's guide, the manual page as plain text, the
# README, the licence when the tree has one, and the example server
# directory, every text file with CR LF line ends, as the host's text lines.
set(ZARPEL_ZIP_FOLDER ZARPEL)

# The manual page rendered as plain text at build time: no manual reader on
# Windows. Rendered with -rW1, it is the Windows server's manual: the Windows
# sections, cmd.exe examples, and only the tools the zip holds.
find_program(ZARPEL_GROFF groff)
if(NOT ZARPEL_GROFF)
  message(FATAL_ERROR "The zip's manual page needs groff: as root, run: apt-get install groff-base")
endif()
# The Windows page names the zip's folder itself, not these.
set(ZARPEL_MAN_DOCS "")
set(ZARPEL_MAN_EXAMPLES "")
configure_file(man/zarpel.1.in man/zarpel.1 @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/ZARPEL.TXT
  COMMAND ${ZARPEL_GROFF} -t -man -Tascii -P-cbou -rW1 -rLL=78n ${PROJECT_BINARY_DIR}/man/zarpel.1 >
          ${PROJECT_BINARY_DIR}/ZARPEL.TXT
  DEPENDS ${PROJECT_SOURCE_DIR}/man/zarpel.1.in
  COMMENT "Rendering the manual page as ZARPEL.TXT"
  VERBATIM)
add_custom_target(zarpel_manual_text ALL DEPENDS ${PROJECT_BINARY_DIR}/ZARPEL.TXT)

install(TARGETS zarpel zarpel-try RUNTIME DESTINATION ${ZARPEL_ZIP_FOLDER})
install(FILES windows/WINDOWS.TXT ${PROJECT_BINARY_DIR}/ZARPEL.TXT README.md DESTINATION ${ZARPEL_ZIP_FOLDER})
if(EXISTS ${PROJECT_SOURCE_DIR}/COPYING)
  install(FILES COPYING DESTINATION ${ZARPEL_ZIP_FOLDER})
endif()
install(FILES examples/ZARPel.cfg DESTINATION ${ZARPEL_ZIP_FOLDER}/EXAMPLES)
install(FILES examples/request.in DESTINATION ${ZARPEL_ZIP_FOLDER}/EXAMPLES RENAME REQUEST.IN)
install(FILES examples/system/hroute.sys DESTINATION ${ZARPEL_ZIP_FOLDER}/EXAMPLES/SYSTEM RENAME HROUTE.SYS)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zarpel)
set(CPACK_PACKAGE_VENDOR "ZarPel developers")
set(CPACK_PACKAGE_FILE_NAME zarpel-${PROJECT_VERSION}-win64)
# The zip's one folder is ZARPEL itself, not one named after the file.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/windows_line_ends.cmake)
include(CPack)
