#pragma once

#include <bit>
#include <cstdint>

#include "numbers/wide_product.h"

namespace naroze {

// A value rounded to a 64-bit significand, as the extended type holds it:
// significand · 2^exponent with the significand's top bit set.
struct Rounded64 {
    std::uint64_t significand;
    int exponent;
};

// 5^0 .. 5^27, the odd parts of the powers of ten that a 64-bit significand holds exactly.
inline constexpr int kLargestExactPowerOfFive = 27;
inline constexpr auto kPowerOfFive = [] {
    struct Table {
        std::uint64_t value[kLargestExactPowerOfFive + 1];
    } t{};
    t.value[0] = 1;
    for (int i = 1; i <= kLargestExactPowerOfFive; ++i) t.value[i] = t.value[i - 1] * 5;
    return t;
}();

namespace rounded_detail {

// Rounds significand + fraction (a left-aligned 64-bit fraction of its unit) to
// nearest, ties to even; a carry out of the top bit moves the exponent.
inline Rounded64 roundedUp(std::uint64_t significand, std::uint64_t fraction, int exponent) {
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    if (fraction > half || (fraction == half && (significand & 1) != 0)) {
        if (++significand == 0) return {half, exponent + 1};
    }
    return {significand, exponent};
}

}  // namespace rounded_detail

// a · b · 2^exponent rounded once to 64 bits, for non-zero a and b.
inline Rounded64 roundedProduct(std::uint64_t a, std::uint64_t b, int exponent) {
    const wide_detail::Unsigned128 p = multiplyWide(a, b);
    if (p.high == 0) {
        const int shift = std::countl_zero(p.low);
        return {p.low << shift, exponent - shift};
    }
    const int shift = std::countl_zero(p.high);
    const std::uint64_t top = shift == 0 ? p.high : (p.high << shift) | (p.low >> (64 - shift));
    return rounded_detail::roundedUp(top, p.low << shift, exponent + 64 - shift);
}

// a / b · 2^exponent rounded once to 64 bits, for non-zero a and b: the
// quotient's 64 bits from one division, its rounding from the remainder.
inline Rounded64 roundedQuotient(std::uint64_t a, std::uint64_t b, int exponent) {
    const int shiftA = std::countl_zero(a), shiftB = std::countl_zero(b);
    a <<= shiftA;
    b <<= shiftB;
    exponent += shiftB - shiftA;
    // Both in [2^63, 2^64): a·2^64 / b, or a·2^63 / b from a ≥ b on, lies in [2^63, 2^64).
    const bool halved = a >= b;
    const wide_detail::WideQuotient q = halved ? divideWide(a >> 1, a << 63, b) : divideWide(a, 0, b);
    exponent -= halved ? 63 : 64;
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    // The remainder's share of b against one half, as a left-aligned fraction would say it.
    const std::uint64_t toHalf = b - q.remainder;
    const std::uint64_t fraction = q.remainder == 0 ? 0 : q.remainder > toHalf ? ~std::uint64_t{0} : q.remainder == toHalf ? half : 1;
    return rounded_detail::roundedUp(q.quotient, fraction, exponent);
}

// The double nearest to the value, ties to even, for a value in the normal
// double range; the second rounding of the extended path.
inline double roundedToDouble(Rounded64 v) {
    std::uint64_t m = v.significand >> 11;
    const std::uint64_t dropped = v.significand & 0x7FF;
    int exponent = v.exponent + 63;
    if (dropped > 0x400 || (dropped == 0x400 && (m & 1) != 0)) {
        if (++m == std::uint64_t{1} << 53) {
            m >>= 1;
            ++exponent;
        }
    }
    const std::uint64_t bits = (static_cast<std::uint64_t>(exponent + 1023) << 52) | (m & ((std::uint64_t{1} << 52) - 1));
    return std::bit_cast<double>(bits);
}

// The value rounded to an integer, ties to even, for a value below 2^64.
inline std::uint64_t roundedToInteger(Rounded64 v) {
    if (v.exponent >= 0) return v.significand;  // the exponent is 0 below 2^64
    const int fractionBits = -v.exponent;
    if (fractionBits > 64) return 0;  // below one half
    const std::uint64_t whole = fractionBits == 64 ? 0 : v.significand >> fractionBits;
    const std::uint64_t fraction = v.significand << (64 - fractionBits);
    return rounded_detail::roundedUp(whole, fraction, 0).significand;
}

}  // namespace naroze
