# Cross-builds the server for 32-bit ARM Linux (armhf: ARMv7 with VFP, the
# 32-bit Raspberry Pi OS) with Debian's cross compilers and runs what it built
# under qemu-user: test discovery and ctest both go through the emulator,
# which finds the target's C library where multiarch put it (libc6:armhf).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(ZARPEL_TRIPLE arm-linux-gnueabihf)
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
find_program(ZARPEL_QEMU qemu-arm)
if(ZARPEL_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZARPEL_QEMU})
endif()
