# Linux on ARM64 from Debian's cross compiler; long double there is not the x87
# format, so the software extended type is chosen. Linked statically, so that
# qemu-aarch64 runs the programs without a sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
find_program(NAROZE_QEMU_AARCH64 qemu-aarch64)
if(NAROZE_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NAROZE_QEMU_AARCH64})
endif()
