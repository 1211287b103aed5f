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

# For a target that this system cannot run itself: its programs run under
# qemu-user, found by its full path, since the tests start the binary with
# execve, which searches no PATH, and under the same emulator.
macro(morvex_cross_under_qemu)
  find_program(MORVEX_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR} REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVEX_QEMU} -L ${MORVEX_CROSS_ROOT})
  set(MORVEX_CHILD_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR})
endmacro()
