# 32-bit x86 Linux from Debian's cross compiler: double arithmetic on the x87
# unit (GCC's default for i686, no SSE), as in the 32-bit Windows build. Linked
# statically, so that qemu-i386 runs the programs without a sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
find_program(NAROZE_QEMU_I386 qemu-i386)
if(NAROZE_QEMU_I386)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NAROZE_QEMU_I386})
endif()
