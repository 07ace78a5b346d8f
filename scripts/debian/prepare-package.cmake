# Run by CPack on its staging tree before it builds the package, to do what
# Debian's own helpers would: manual pages and the changelog gzipped without
# a time stamp, the binaries (stripped already) rid of the .comment and .note
# sections, and the package's lintian overrides where lintian looks.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man1/*.1")
file(GLOB_RECURSE changelogs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/zarpel/changelog")
foreach(file IN LISTS pages changelogs)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endforeach()

if(CPACK_ZARPEL_OBJCOPY)
  file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
  foreach(file IN LISTS programs)
    execute_process(COMMAND "${CPACK_ZARPEL_OBJCOPY}" --remove-section=.comment --remove-section=.note "${file}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "objcopy ${file} failed")
    endif()
  endforeach()
endif()

file(GLOB docs LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/zarpel")
foreach(doc IN LISTS docs)
  get_filename_component(share "${doc}/../.." ABSOLUTE)
  configure_file("${CPACK_ZARPEL_LINTIAN_OVERRIDES}" "${share}/lintian/overrides/zarpel" COPYONLY)
endforeach()
