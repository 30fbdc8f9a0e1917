#pragma once

#include <cstdint>
#include <cstring>

#include "extended/extended_bits.h"

namespace naroze {

// Extended arithmetic on the x87 unit: a long double whose first ten bytes are the
// double-extended format. Needs the precision control at 64 bits (setFloatingPointMode).
class X87Extended {
public:
    X87Extended() = default;

    static X87Extended fromBits(ExtendedBits b) {
        unsigned char bytes[sizeof(long double)] = {};
        std::memcpy(bytes, &b.significand, 8);
        std::memcpy(bytes + 8, &b.signExponent, 2);
        X87Extended r;
        std::memcpy(&r.value_, bytes, sizeof bytes);
        return r;
    }
    static X87Extended fromDouble(double d) { return X87Extended(static_cast<long double>(d)); }
    static X87Extended fromUint64(std::uint64_t n) { return X87Extended(static_cast<long double>(n)); }

    ExtendedBits bits() const {
        unsigned char bytes[sizeof(long double)];
        std::memcpy(bytes, &value_, sizeof bytes);
        ExtendedBits b{};
        std::memcpy(&b.significand, bytes, 8);
        std::memcpy(&b.signExponent, bytes + 8, 2);
        return b;
    }

    // Classified on the unit itself: no trip through memory for the bits.
    bool isNaN() const { return __builtin_isnan(value_); }
    bool isInfinite() const { return __builtin_isinf(value_); }
    bool isFinite() const { return __builtin_isfinite(value_); }
    bool isZero() const { return value_ == 0; }
    // A non-negative value below 2^63, rounded to an integer to nearest, ties to even.
    std::uint64_t roundToUint64() const { return static_cast<std::uint64_t>(__builtin_llrintl(value_)); }
    friend bool operator<(X87Extended a, X87Extended b) { return a.value_ < b.value_; }

    // The store through memory rounds to the double format even where the
    // compiler would keep the value in an x87 register.
    double toDouble() const {
        volatile double stored = static_cast<double>(value_);
        return stored;
    }

    friend X87Extended operator+(X87Extended a, X87Extended b) { return X87Extended(a.value_ + b.value_); }
    friend X87Extended operator-(X87Extended a, X87Extended b) { return X87Extended(a.value_ - b.value_); }
    friend X87Extended operator*(X87Extended a, X87Extended b) { return X87Extended(a.value_ * b.value_); }
    friend X87Extended operator/(X87Extended a, X87Extended b) { return X87Extended(a.value_ / b.value_); }

private:
    explicit X87Extended(long double v) : value_(v) {}
    long double value_ = 0;
};

}  // namespace naroze
