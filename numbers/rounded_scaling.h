#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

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
// Without a branch on the data: half of the decisions go each way.
inline Rounded64 roundedUp(std::uint64_t significand, std::uint64_t fraction, int exponent) {
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    const std::uint64_t up = static_cast<std::uint64_t>(fraction > half) | (static_cast<std::uint64_t>(fraction == half) & significand);
    const std::uint64_t rounded = significand + (up & 1);
    if (rounded < significand) return {half, exponent + 1};
    return {rounded, exponent};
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

// 2^L / 5^k truncated to 128 bits with the top bit set, L = 127 + the bit length
// of 5^k: the reciprocals that turn a quotient by 5^k into a product.
struct Reciprocal {
    std::uint64_t high, low;
    int shift;  // L
};
inline constexpr auto kReciprocalOfFive = [] {
    struct Table {
        Reciprocal value[kLargestExactPowerOfFive + 1];
    } t{};
    for (int k = 1; k <= kLargestExactPowerOfFive; ++k) {
        const std::uint64_t d = kPowerOfFive.value[k];
        int bits = 0;
        while (bits < 64 && (d >> bits) != 0) ++bits;
        // Long division of 2^L by d, a bit at a time; d is below 2^63.
        std::uint64_t rest = 1, high = 0, low = 0;
        const int length = 127 + bits;
        for (int i = 0; i < length; ++i) {
            rest <<= 1;
            const std::uint64_t bit = rest >= d ? 1 : 0;
            rest -= bit * d;
            high = (high << 1) | (low >> 63);
            low = (low << 1) | bit;
        }
        t.value[k] = {high, low, length};
    }
    return t;
}();

// a / 5^k · 2^exponent rounded once to 64 bits, for non-zero a and 1 <= k <= 27:
// the product with the reciprocal is below the exact quotient by less than a
// unit of its 64th bit below the significand, which decides the rounding except
// where the fraction's first 64 bits lie within two of one half; there the
// division decides.
inline Rounded64 roundedQuotientByPowerOfFive(std::uint64_t a, int k, int exponent) {
    const Reciprocal& r = kReciprocalOfFive.value[k];
    const int shiftA = std::countl_zero(a);
    const std::uint64_t normal = a << shiftA;
    const wide_detail::Unsigned128 byHigh = multiplyWide(normal, r.high), byLow = multiplyWide(normal, r.low);
    // normal · (high · 2^64 + low) = w2 · 2^128 + w1 · 2^64 + w0, w0 dropped.
    const std::uint64_t w1 = byHigh.low + byLow.high;
    const std::uint64_t w2 = byHigh.high + (w1 < byHigh.low ? 1 : 0);
    const int low = static_cast<int>(1 - (w2 >> 63));  // 1 where the top bit is one lower
    const std::uint64_t significand = (w2 << low) | ((w1 >> 63) & static_cast<std::uint64_t>(low));
    const std::uint64_t fraction = (w1 << low) | ((byLow.low >> 63) & static_cast<std::uint64_t>(low));
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    if (fraction - (half - 2) < 2) return roundedQuotient(a, kPowerOfFive.value[k], exponent);
    // No quotient by 5^k is a tie: a fraction from one half on lies beyond it,
    // and its top bit is the step up. Added, not branched on.
    const std::uint64_t rounded = significand + (fraction >> 63);
    const int scaled = exponent + 128 - r.shift - shiftA - low;
    if (rounded < significand) return {half, scaled + 1};
    return {rounded, scaled};
}

// The double nearest to the value, ties to even, for a value in the normal
// double range; the second rounding of the extended path.
inline double roundedToDouble(Rounded64 v) {
    const std::uint64_t m = v.significand >> 11;
    const std::uint64_t dropped = v.significand & 0x7FF;
    const std::uint64_t up = static_cast<std::uint64_t>(dropped > 0x400) | (static_cast<std::uint64_t>(dropped == 0x400) & m);
    // The exponent field sits above the 52 stored bits: a carry out of them, from
    // 2^53 - 1 to 2^53, moves it on by one as it should.
    const std::uint64_t bits = (static_cast<std::uint64_t>(v.exponent + 63 + 1022) << 52) + m + (up & 1);
    double value;
    std::memcpy(&value, &bits, sizeof value);  // std::bit_cast is missing from the page's C++ library
    return value;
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
