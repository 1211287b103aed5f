# Run by CPack once the zip is made, before it copies the packages into the
# build folder. The External generator puts its description of the package
# beside the zip, for a tool that would install the project again from the
# build folder that it names; nothing here reads it, and nothing beside the
# zip names the folder that it was built in, so it is left empty.
foreach(file IN LISTS CPACK_PACKAGE_FILES)
  if(file MATCHES "\\.json$")
    file(WRITE "${file}" "{}\n")
  endif()
endforeach()
