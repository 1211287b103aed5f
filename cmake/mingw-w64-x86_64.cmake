# Cross-compiles for 64-bit Windows with Debian's mingw-w64, in its POSIX
# threads variant (g++-mingw-w64-x86-64-posix), whose C++ runtime has
# std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MORVEX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MORVEX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MORVEX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${MORVEX_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MORVEX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests run under wine, in a prefix inside the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR
    sh ${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh
    ${CMAKE_BINARY_DIR}/wine-prefix)
