# Run by CPack's External generator on its staging tree: writes
# morvex-VERSION-windows-x86_64.zip with Info-ZIP's zip, every entry dated at
# the latest changelog entry unless SOURCE_DATE_EPOCH gives a date already.
#
# Two builds give the same archive: the entries go in sorted by name, each
# file dated so first, in UTC, and -X leaves out the fields that a file
# system fills in (owner, access and change times); the modes are those
# that installing sets, and -D leaves out the folders, whose modes the
# umask would set. `cmake -E tar --format=zip --mtime` would do without
# zip, but libarchive writes each file's access and change time into its
# local header, and the change time cannot be set.

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  file(STRINGS "${CPACK_MORVEX_CHANGELOG}" trailer REGEX "^ -- " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" date "${trailer}")
  execute_process(COMMAND date -u -d "${date}" +%s
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
endif()

# The staging folder is named as the package, which is the archive's top.
get_filename_component(parent "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${parent}"
     "${CPACK_TEMPORARY_DIRECTORY}/*")
execute_process(COMMAND touch -d "@${epoch}" ${files}
                WORKING_DIRECTORY "${parent}" COMMAND_ERROR_IS_FATAL ANY)

# zip adds to an archive that is there, so it starts from none.
set(zip "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip")
file(REMOVE "${zip}")
set(ENV{TZ} UTC)
execute_process(COMMAND "${CPACK_MORVEX_ZIP}" -X -D -q "${zip}" ${files}
                WORKING_DIRECTORY "${parent}" COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_EXTERNAL_BUILT_PACKAGES "${zip}")

