#pragma once

// The one extended type of the program: the x87 unit where long double is the
// x87 format, the software implementation elsewhere or when forced.
#if !defined(NAROZE_SOFT_EXTENDED) || !NAROZE_SOFT_EXTENDED
#include "extended/x87_extended.h"
namespace naroze {
using Extended = X87Extended;
}
#else
#include "extended/soft_extended.h"
namespace naroze {
using Extended = SoftExtended;
}
#endif
