# Cross-compiles for big-endian 64-bit s390x with Debian's
# g++-s390x-linux-gnu; its programs run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(MORVEX_CROSS_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
morvex_cross_under_qemu()
