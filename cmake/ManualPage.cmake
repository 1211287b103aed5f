# One source, doc/morvex.1.in, gives the manual of each system: the Linux
# page, installed and linted, and the Windows page, which the zip holds as
# HTML. Lines between `.\" linux{` and `.\" }linux` are the Linux page's
# alone, those between `.\" windows{` and `.\" }windows` the Windows
# page's; the Windows page also has its WINDOWS section where the line
# `.\" WINDOWS here` stands, before the commands, where its reader looks
# first, and the Linux page keeps it near the end. The marker lines go, so
# the Linux page is the source with its version filled in and the other
# blocks left out.

# Writes the page for |system| (linux or windows) into |output|, below the
# build folder.
function(morvex_manual_page system output)
  set(source ${PROJECT_SOURCE_DIR}/doc/morvex.1.in)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} page)

  set(here ".\\\" WINDOWS here\n")
  if(system STREQUAL "windows")
    string(FIND "${page}" "\n.SH WINDOWS\n" start)
    string(FIND "${page}" "${here}" at)
    if(start EQUAL -1 OR at EQUAL -1)
      message(FATAL_ERROR "doc/morvex.1.in needs a WINDOWS section and the "
                          "line where the Windows page has it")
    endif()
    math(EXPR start "${start} + 1")
    string(SUBSTRING "${page}" ${start} -1 rest)
    string(FIND "${rest}" "\n.SH " length)
    math(EXPR length "${length} + 1")
    string(SUBSTRING "${rest}" 0 ${length} section)
    string(REPLACE "${section}" "" page "${page}")
    string(REPLACE "${here}" "${section}" page "${page}")
  else()
    string(REPLACE "${here}" "" page "${page}")
  endif()

  foreach(block linux windows)
    set(open ".\\\" ${block}{\n")
    set(close ".\\\" }${block}\n")
    if(block STREQUAL system)
      string(REPLACE "${open}" "" page "${page}")
      string(REPLACE "${close}" "" page "${page}")
    else()
      _morvex_drop_blocks(page "${open}" "${close}")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${output} CONTENT "${page}" @ONLY)
endfunction()

# Removes from the variable |name| every run from |open| to |close|.
function(_morvex_drop_blocks name open close)
  set(text "${${name}}")
  string(LENGTH "${close}" closeLength)
  while(TRUE)
    string(FIND "${text}" "${open}" start)
    if(start EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${text}" 0 ${start} before)
    string(SUBSTRING "${text}" ${start} -1 rest)
    string(FIND "${rest}" "${close}" end)
    if(end EQUAL -1)
      message(FATAL_ERROR "doc/morvex.1.in: a block opens with \"${open}\" "
                          "and does not close")
    endif()
    math(EXPR end "${end} + ${closeLength}")
    string(SUBSTRING "${rest}" ${end} -1 after)
    set(text "${before}${after}")
  endwhile()
  set(${name} "${text}" PARENT_SCOPE)
endfunction()
