# What the ARM toolchain files share: Debian's cross compilers of
# ZARPEL_TRIPLE, the target's libraries where multiarch put them, and the
# tests run under the qemu-user emulator ZARPEL_QEMU_NAME, through which test
# discovery and ctest both go.
set(CMAKE_SYSTEM_NAME Linux)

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
find_program(ZARPEL_QEMU ${ZARPEL_QEMU_NAME})
if(ZARPEL_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZARPEL_QEMU})
endif()
