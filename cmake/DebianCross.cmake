# What the Linux cross builds share: Debian's cross compiler for
# MORVEX_CROSS_TRIPLE, whose headers and libraries are in /usr/TRIPLE, and
# nothing of the build machine's found for the target. The file of each
# architecture sets the triple, the processor and how its programs run here.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${MORVEX_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${MORVEX_CROSS_TRIPLE}-g++)
set(MORVEX_CROSS_ROOT /usr/${MORVEX_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${MORVEX_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
