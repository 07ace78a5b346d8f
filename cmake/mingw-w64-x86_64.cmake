# Cross-builds the Windows server on Linux with Debian's MinGW-w64 compilers
# (the -posix ones: their C++ runtime has std::thread) and runs what it built
# under wine: test discovery and ctest both go through the emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZARPEL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZARPEL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZARPEL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZARPEL_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZARPEL_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One .exe with its runtime inside: a BBS machine has no MinGW DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(ZARPEL_WINE wine)
find_program(ZARPEL_SETARCH setarch)
if(ZARPEL_WINE AND ZARPEL_SETARCH)
  # About one start in 3000 fails ("failed to map the shared user data") where
  # address-space randomisation put something at an address wine needs;
  # without randomisation none failed in 12000.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZARPEL_SETARCH} -R ${ZARPEL_WINE})
elseif(ZARPEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZARPEL_WINE})
endif()
