#pragma once

#include <cstdint>

// The address a function returns to: the code location of its caller. Used in
// functions that raise failures, which are kept out of line for it.
#if defined(__GNUC__)
#define NAROZE_OUT_OF_LINE [[gnu::noinline]]
#define NAROZE_RETURN_ADDRESS() reinterpret_cast<std::uintptr_t>(__builtin_return_address(0))
#else
#define NAROZE_OUT_OF_LINE
#define NAROZE_RETURN_ADDRESS() std::uintptr_t{0}
#endif
