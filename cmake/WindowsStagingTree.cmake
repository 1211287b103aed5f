# Run by CPack on its staging tree before it packs the Windows zip, so that
# the same source gives the same archive byte for byte: every directory and
# morvex.exe get mode 0755 and every other file 0644, whatever the umask,
# and every entry is dated at the latest changelog entry, unless
# SOURCE_DATE_EPOCH gives a date already. The zip's times are local times,
# so the archive is packed in UTC.

if(NOT CPACK_GENERATOR STREQUAL "ZIP")
  return()
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(date "@$ENV{SOURCE_DATE_EPOCH}")
else()
  file(STRINGS "${CPACK_MORVEX_CHANGELOG}" trailer REGEX "^ -- " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" date "${trailer}")
endif()
set(ENV{TZ} UTC)

set(staging "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${staging}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}" OR entry MATCHES "\\.exe$")
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                      GROUP_READ GROUP_EXECUTE
                                      WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
                                      WORLD_READ)
  endif()
endforeach()
execute_process(COMMAND touch -h -d "${date}" "${staging}" ${entries}
                COMMAND_ERROR_IS_FATAL ANY)
