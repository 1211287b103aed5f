# Run by CPack on its staging tree before it builds a Debian package:
# compresses the man pages with `gzip -9n`, as Debian wants them. The -n
# leaves the name and time stamp out, so the same page always gives the same
# bytes. A plain `cmake --install` never runs this and keeps them as written.

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
if(NOT CPACK_MORVEX_GZIP)
  message(FATAL_ERROR "gzip was not found when the build was configured, "
                      "so the man pages cannot be compressed.")
endif()

file(GLOB pages LIST_DIRECTORIES false
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_MORVEX_MANDIR}/man[1-9]/*.[1-9]")
if(NOT pages)
  message(FATAL_ERROR "No man page in the staging tree "
                      "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(page IN LISTS pages)
  execute_process(COMMAND "${CPACK_MORVEX_GZIP}" -9nf "${page}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${page} failed: ${status}")
  endif()
endforeach()
