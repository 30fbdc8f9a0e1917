/*
 * Declares arithmetic on packed extended values and wraps it in a value class whose operators pass
 * their bits to these functions and keep the packed result. Nothing here raises a failure: an
 * invalid operation gives a NaN, and overflow or division by zero an infinity, which the caller
 * can test for.
 */
#pragma once

#include <cstdint>

#include "extended/extended_bits.h"

namespace naroze {

// The x87 double-extended format in software: round to nearest, ties to even,
// with the x87 exponent range and subnormals. Gives bit for bit what the x87
// unit gives at 64-bit precision, on any processor.
ExtendedBits softAdd(ExtendedBits a, ExtendedBits b);
ExtendedBits softSubtract(ExtendedBits a, ExtendedBits b);
ExtendedBits softMultiply(ExtendedBits a, ExtendedBits b);
ExtendedBits softDivide(ExtendedBits a, ExtendedBits b);
// Exact, as is the next one: a 64-bit significand holds the 53 bits of a double and any 64-bit
// integer.
ExtendedBits softFromDouble(double d);
ExtendedBits softFromUint64(std::uint64_t n);
double softToDouble(ExtendedBits b);

class SoftExtended {
public:
    SoftExtended() = default;

    static SoftExtended fromBits(ExtendedBits b) { return SoftExtended(b); }
    static SoftExtended fromDouble(double d) { return SoftExtended(softFromDouble(d)); }
    static SoftExtended fromUint64(std::uint64_t n) { return SoftExtended(softFromUint64(n)); }

    ExtendedBits bits() const { return bits_; }
    bool isNaN() const { return naroze::isNaN(bits_); }
    bool isInfinite() const { return naroze::isInfinite(bits_); }
    bool isFinite() const { return naroze::isFinite(bits_); }
    bool isZero() const { return naroze::isZero(bits_); }
    // The sign is not looked at, so the value must not be negative.
    std::uint64_t roundToUint64() const { return naroze::roundToUint64(bits_); }
    friend bool operator<(SoftExtended a, SoftExtended b) {
        // Without the zero test, the sign test below would put -0 before +0.
        if (a.isNaN() || b.isNaN() || (a.isZero() && b.isZero())) return false;
        if (signBit(a.bits_) != signBit(b.bits_)) return signBit(a.bits_);
        // Among negative values the larger magnitude is the smaller value, so the operands swap:
        // -3 < -2 because 2 < 3.
        return signBit(a.bits_) ? magnitudeLess(b.bits_, a.bits_) : magnitudeLess(a.bits_, b.bits_);
    }
    double toDouble() const { return softToDouble(bits_); }

    friend SoftExtended operator+(SoftExtended a, SoftExtended b) { return SoftExtended(softAdd(a.bits_, b.bits_)); }
    friend SoftExtended operator-(SoftExtended a, SoftExtended b) {
        return SoftExtended(softSubtract(a.bits_, b.bits_));
    }
    friend SoftExtended operator*(SoftExtended a, SoftExtended b) {
        return SoftExtended(softMultiply(a.bits_, b.bits_));
    }
    friend SoftExtended operator/(SoftExtended a, SoftExtended b) { return SoftExtended(softDivide(a.bits_, b.bits_)); }

private:
    explicit SoftExtended(ExtendedBits b) : bits_(b) {}
    // All bits clear is positive zero, the value of a default-constructed object.
    ExtendedBits bits_{0, 0};
};

}  // namespace naroze
