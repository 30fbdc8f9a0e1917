#pragma once

#include <cmath>
#include <cstdint>

#include "extended/extended.h"

namespace naroze {

// The conditions that the program's floating-point mode traps. Underflow,
// denormal operands and inexact results pass silently.
enum class FloatCondition { invalidOperation, divisionByZero, overflow };

// A trapped condition, raised as a failure where the operation happened.
struct FloatTrap {
    FloatCondition condition;
    std::uintptr_t location;  // code address of the operation that trapped
};

[[noreturn]] void raiseFloatTrap(FloatCondition condition);

// Each trapped operation decides from its operands and its result, which is the
// same for the x87 unit and for the software type and cannot be moved by the
// optimiser the way a test of the status flags can.
namespace trapped {

inline void checkResult(Extended a, Extended b, Extended r) {
    if (r.isFinite()) return;
    if (r.isNaN() && !a.isNaN() && !b.isNaN()) raiseFloatTrap(FloatCondition::invalidOperation);
    if (r.isInfinite() && a.isFinite() && b.isFinite()) raiseFloatTrap(FloatCondition::overflow);
}

inline Extended add(Extended a, Extended b) {
    Extended r = a + b;
    checkResult(a, b, r);
    return r;
}
inline Extended subtract(Extended a, Extended b) {
    Extended r = a - b;
    checkResult(a, b, r);
    return r;
}
inline Extended multiply(Extended a, Extended b) {
    Extended r = a * b;
    checkResult(a, b, r);
    return r;
}
inline Extended divide(Extended a, Extended b) {
    if (b.isZero() && a.isFinite() && !a.isZero()) raiseFloatTrap(FloatCondition::divisionByZero);
    Extended r = a / b;
    checkResult(a, b, r);
    return r;
}

// Stores into a double: a finite value beyond the double range overflows.
inline double toDouble(Extended a) {
    double d = a.toDouble();
    if (std::isinf(d) && a.isFinite()) raiseFloatTrap(FloatCondition::overflow);
    return d;
}

}  // namespace trapped
}  // namespace naroze
