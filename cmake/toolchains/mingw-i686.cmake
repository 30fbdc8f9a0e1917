# Windows 32-bit; built here, not run: this machine's kernel runs no 32-bit programs.
set(NAROZE_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
