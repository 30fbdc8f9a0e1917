#pragma once

namespace naroze {

// Sets the mode the whole run computes in: 64-bit significand, rounding to
// nearest. The trapped conditions are masked in hardware and detected per
// operation instead (float_trap.h), so no signal ever interrupts the program.
void setFloatingPointMode();

}  // namespace naroze
