# Cross-builds the server for 32-bit ARM Linux (armhf: ARMv7 with VFP, the
# 32-bit Raspberry Pi OS) and runs its tests under qemu-user, which finds the
# target's C library where multiarch put it (libc6:armhf).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ZARPEL_TRIPLE arm-linux-gnueabihf)
set(ZARPEL_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
