# Cross-compiles for 64-bit ARM with Debian's g++-aarch64-linux-gnu; its
# programs run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(MORVEX_CROSS_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
morvex_cross_under_qemu()
