# Cross-compiles for 64-bit ARM with Debian's g++-aarch64-linux-gnu; its
# programs run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(MORVEX_CROSS_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
# By its full path: the tests start it with execve, which searches no PATH.
find_program(MORVEX_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVEX_QEMU_AARCH64} -L ${MORVEX_CROSS_ROOT})
# This system cannot start the target's programs itself, so the tests start
# the binary under the emulator too.
set(MORVEX_CHILD_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR})
