# Decides whether long double is the x87 double-extended format; where it is not,
# the software extended type takes its place.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("
  #include <cfloat>
  static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384, \"\");
  #if !defined(__i386__) && !defined(__x86_64__)
  #error not x87
  #endif
  int main() { return 0; }" NAROZE_LONG_DOUBLE_IS_X87)

if(NAROZE_SOFT_EXTENDED OR NOT NAROZE_LONG_DOUBLE_IS_X87)
  set(NAROZE_USE_SOFT_EXTENDED ON)
else()
  set(NAROZE_USE_SOFT_EXTENDED OFF)
endif()
message(STATUS "naroze: software extended arithmetic: ${NAROZE_USE_SOFT_EXTENDED}")
