# Run by CPack on its staging tree before it packs the zip: every text file
# (all but the program) gets CR LF line ends there, while the tree's own
# copies stay as they are. Lines that end in CR LF already are left alone.
file(GLOB_RECURSE staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(file MATCHES "\\.exe$")
    continue()
  endif()
  file(READ "${file}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${file}" "${text}")
endforeach()
