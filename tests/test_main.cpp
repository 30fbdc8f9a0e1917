#include <gtest/gtest.h>

#include "extended/floating_point_mode.h"

// The tests compute in the program's floating-point mode; a Windows process
// starts at a 53-bit significand.
int main(int argc, char** argv) {
    naroze::setFloatingPointMode();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
