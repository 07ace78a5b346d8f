# Cross-builds the server for 64-bit ARM Linux (arm64: a Raspberry Pi 3 or
# later running a 64-bit system) with Debian's cross compilers and runs what
# it built under qemu-user: test discovery and ctest both go through the
# emulator, which finds the target's C library where multiarch put it
# (libc6:arm64).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ZARPEL_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${ZARPEL_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZARPEL_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${ZARPEL_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The dynamic emulator, not the static one: the tests' clock is faked by
# preloading the build machine's libfaketime into it. No -L: with it, a forked
# child spun at full CPU.
find_program(ZARPEL_QEMU qemu-aarch64)
if(ZARPEL_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZARPEL_QEMU})
endif()
