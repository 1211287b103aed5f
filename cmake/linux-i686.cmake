# Cross-compiles for 32-bit x86 with Debian's g++-i686-linux-gnu. An x86-64
# kernel runs its programs itself: they are linked to the cross toolchain's
# loader and libraries, so that the tests' child processes start as they
# would on a 32-bit system and resource limits bind the program itself,
# not an emulator.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MORVEX_CROSS_TRIPLE i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,--dynamic-linker=${MORVEX_CROSS_ROOT}/lib/ld-linux.so.2 -Wl,-rpath,${MORVEX_CROSS_ROOT}/lib")
set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVEX_CROSS_ROOT}/lib/ld-linux.so.2
    --library-path ${MORVEX_CROSS_ROOT}/lib)
