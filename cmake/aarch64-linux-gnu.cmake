# Cross-builds the server for 64-bit ARM Linux (arm64: a Raspberry Pi 3 or
# later running a 64-bit system) and runs its tests under qemu-user, which
# finds the target's C library where multiarch put it (libc6:arm64).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZARPEL_TRIPLE aarch64-linux-gnu)
set(ZARPEL_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
