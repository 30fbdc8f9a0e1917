#pragma once

#include <cstdlib>

namespace naroze::testing_support {

// The seeded comparisons run their full counts by default. Under a slow emulator
// a build may take a share of them: NAROZE_TEST_COUNT_DIVISOR=N runs a 1/N share.
inline long scaledCount(long full) {
    const char* divisor = std::getenv("NAROZE_TEST_COUNT_DIVISOR");
    const long n = divisor ? std::atol(divisor) : 1;
    return n > 1 ? full / n : full;
}


}  // namespace naroze::testing_support
