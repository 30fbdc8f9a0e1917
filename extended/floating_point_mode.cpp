#include "extended/floating_point_mode.h"

namespace naroze {

void setFloatingPointMode() {
#if (defined(__i386__) || defined(__x86_64__)) && defined(__GNUC__)
    // Precision control 64 bits, round to nearest, every exception masked. Windows
    // starts a process at 53 bits, which would silently make each result a double.
    const unsigned short controlWord = 0x137F;
    __asm__ volatile("fldcw %0" : : "m"(controlWord));
#endif
}

}  // namespace naroze
