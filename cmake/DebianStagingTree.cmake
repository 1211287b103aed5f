# Run by CPack on its staging tree before it builds the Debian package; it
# does what debhelper would do to the tree, which a plain `cmake --install`
# never does:
# - strips the binary and drops its .comment section, the compilers'
#   version strings, which nothing reads;
# - gives every directory mode 0755, which CPack made under the caller's
#   umask (install rules set the modes of files themselves);
# - compresses the man pages and the changelog with `gzip -9n`, whose -n
#   leaves the name and time stamp out;
# - dates every file and archive member at the latest changelog entry,
#   unless SOURCE_DATE_EPOCH gives a date already.
# Together these make the same source give the same package, byte for byte.

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
foreach(tool GZIP STRIP DPKG_PARSECHANGELOG)
  if(NOT CPACK_MORVEX_${tool})
    message(FATAL_ERROR "The build was configured without ${tool}, "
                        "so the Debian package cannot be made.")
  endif()
endforeach()

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(
    COMMAND "${CPACK_MORVEX_DPKG_PARSECHANGELOG}"
            -l "${CPACK_MORVEX_CHANGELOG}" -S Timestamp
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()

set(staging "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(root "${staging}${CPACK_PACKAGING_INSTALL_PREFIX}")

foreach(binary IN LISTS CPACK_MORVEX_BINARIES)
  execute_process(
    COMMAND "${CPACK_MORVEX_STRIP}" --remove-section=.comment
            "${root}/${binary}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(GLOB_RECURSE entries LIST_DIRECTORIES true "${staging}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                      GROUP_READ GROUP_EXECUTE
                                      WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()

file(GLOB pages LIST_DIRECTORIES false
     "${root}/${CPACK_MORVEX_MANDIR}/man[1-9]/*.[1-9]")
if(NOT pages)
  message(FATAL_ERROR "No man page in the staging tree ${root}")
endif()
foreach(file IN LISTS pages ITEMS "${root}/${CPACK_MORVEX_DOCDIR}/changelog")
  execute_process(COMMAND "${CPACK_MORVEX_GZIP}" -9nf "${file}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
