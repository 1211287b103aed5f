# Cross-compiles for big-endian 64-bit s390x with Debian's
# g++-s390x-linux-gnu; its programs run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(MORVEX_CROSS_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
# By its full path: the tests start it with execve, which searches no PATH.
find_program(MORVEX_QEMU_S390X qemu-s390x REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVEX_QEMU_S390X} -L ${MORVEX_CROSS_ROOT})
# This system cannot start the target's programs itself, so the tests start
# the binary under the emulator too.
set(MORVEX_CHILD_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR})
