/*
 * Does the arithmetic of the x87 extended format with integers alone. NaN, infinite and zero
 * operands are settled first; the others are unpacked, combined into a 128-bit significand and
 * handed to roundPack, which normalizes, rounds and chooses between normal, subnormal and infinite
 * results. Bits that fall below the 128 are or-ed into the lowest one, so that rounding still sees
 * them. The conversions from double and integer are exact and pack their result directly, while
 * softToDouble does its own rounding.
 */
#include "extended/soft_extended.h"

#include <cstring>

namespace naroze {
namespace {

// 128-bit unsigned arithmetic from 64-bit halves, the same on every compiler.
struct U128 {
    std::uint64_t hi;
    std::uint64_t lo;
};

U128 add(U128 a, U128 b) {
    std::uint64_t lo = a.lo + b.lo;
    // The low sum has wrapped exactly when it is smaller than an operand, and that is the carry.
    return {a.hi + b.hi + (lo < a.lo ? 1u : 0u), lo};
}

U128 subtract(U128 a, U128 b) { return {a.hi - b.hi - (a.lo < b.lo ? 1u : 0u), a.lo - b.lo}; }

[[maybe_unused]] bool less(U128 a, U128 b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }

bool isZero(U128 a) { return (a.hi | a.lo) == 0; }

U128 shiftLeft(U128 a, int n) {
    // Shifting a 64-bit value by 64 is undefined, so 0 must not reach the last line, where it
    // would shift a.lo by 64 - 0.
    if (n == 0) return a;
    if (n >= 128) return {0, 0};
    if (n >= 64) return {a.lo << (n - 64), 0};
    return {(a.hi << n) | (a.lo >> (64 - n)), a.lo << n};
}

// Shifts right; any bit shifted out is or-ed into the lowest bit.
U128 shiftRightSticky(U128 a, int n) {
    if (n == 0) return a;
    if (n >= 128) return {0, isZero(a) ? 0u : 1u};
    U128 r;
    std::uint64_t lost;
    if (n >= 64) {
        // n = 64 is split off for the same reason: the high half moves down whole, and just the
        // low half is lost. For n = 65 the lowest bit of a.hi is lost too, and a.hi << 63 catches
        // it.
        r = {0, n == 64 ? a.hi : a.hi >> (n - 64)};
        lost = a.lo | (n == 64 ? 0 : a.hi << (128 - n));
    } else {
        r = {a.hi >> n, (a.lo >> n) | (a.hi << (64 - n))};
        lost = a.lo << (64 - n);
    }
    if (lost != 0) r.lo |= 1;
    return r;
}

int leadingZeros64(std::uint64_t x) {
#if defined(__GNUC__)
    return x == 0 ? 64 : __builtin_clzll(x);
#else
    int n = 0;
    // Searches by halves: when the top `step` bits are clear, they are counted and shifted out.
    // For x = 1 each of the steps 32, 16, 8, 4, 2 and 1 counts, which gives 63.
    for (int step = 32; step > 0; step /= 2) {
        if ((x >> (64 - step)) == 0) {
            n += step;
            x <<= step;
        }
    }
    return n;
#endif
}

int leadingZeros(U128 a) { return a.hi != 0 ? leadingZeros64(a.hi) : 64 + leadingZeros64(a.lo); }

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Native128;  // the compiler's own, where it has one
#endif

U128 multiply64(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
    const Native128 p = static_cast<Native128>(a) * b;
    return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
    const std::uint64_t mask = 0xFFFFFFFFu;
    std::uint64_t a0 = a & mask, a1 = a >> 32, b0 = b & mask, b1 = b >> 32;
    std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Three terms below 2^32 cannot overflow 64 bits; what exceeds 32 bits is the carry into the
    // high word.
    std::uint64_t middle = (p00 >> 32) + (p01 & mask) + (p10 & mask);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & mask)};
#endif
}

// floor(x * 2^127 / y) for normalized x and y, and whether a remainder is left:
// the 128 quotient bits of a restoring division, the first the integer bit.
U128 divideSignificands(std::uint64_t x, std::uint64_t y, bool& inexact) {
#if defined(__SIZEOF_INT128__)
    if (y == 0) {  // an unnormal divisor: what the restoring division gives
        inexact = false;
        return {UINT64_MAX, UINT64_MAX};
    }
    // Two steps of long division by 64-bit digits.
    const Native128 first = static_cast<Native128>(x) << 63;
    // With both top bits set, x / y is below 2, so this digit is below 2^64 and fits. The
    // remainder is below y, so the next digit fits as well.
    const std::uint64_t high = static_cast<std::uint64_t>(first / y);
    const Native128 second = (first % y) << 64;
    const std::uint64_t low = static_cast<std::uint64_t>(second / y);
    inexact = second % y != 0;
    return {high, low};
#else
    U128 quotient{0, 0};
    U128 remainder{0, x};
    const U128 divisor{0, y};
    for (int i = 0; i < 128; ++i) {
        quotient = shiftLeft(quotient, 1);
        // The remainder stays below twice the divisor, so one subtraction per bit is enough.
        if (!less(remainder, divisor)) {
            remainder = subtract(remainder, divisor);
            quotient.lo |= 1;
        }
        remainder = shiftLeft(remainder, 1);
    }
    inexact = !isZero(remainder);
    return quotient;
#endif
}

// Rounds `kept` by the bits below it, `rest` (its top bit the half): to nearest,
// ties to even. May carry out of `kept`'s width; the caller handles that.
std::uint64_t roundToNearestEven(std::uint64_t kept, std::uint64_t rest) {
    const std::uint64_t half = 0x8000000000000000u;
    // On a tie the even neighbour wins: 6 stays 6, and 7 becomes 8.
    return rest > half || (rest == half && (kept & 1) != 0) ? kept + 1 : kept;
}

struct Unpacked {
    bool sign;
    int exponent;  // biased; 1 for subnormals, so that value = significand * 2^(exponent - bias - 63)
    std::uint64_t significand;
};

Unpacked unpack(ExtendedBits b) {
    int e = biasedExponent(b);
    return {signBit(b), e == 0 ? 1 : e, b.significand};
}

ExtendedBits pack(bool sign, int biased, std::uint64_t significand) {
    return {significand, static_cast<std::uint16_t>((sign ? 0x8000 : 0) | biased)};
}

ExtendedBits infinity(bool sign) { return pack(sign, kExtendedMaxExponent, 0x8000000000000000u); }
ExtendedBits zero(bool sign) { return pack(sign, 0, 0); }

ExtendedBits quiet(ExtendedBits nan) {
    // Sets the integer bit and the quiet bit below it, and leaves the rest of the payload alone.
    nan.significand |= 0xC000000000000000u;
    return nan;
}

ExtendedBits propagateNaN(ExtendedBits a, ExtendedBits b) {
    // Of two NaNs the one with the larger significand survives, compared without the integer bit;
    // a tie goes to a.
    if (isNaN(a) && isNaN(b)) return quiet((a.significand << 1) >= (b.significand << 1) ? a : b);
    return quiet(isNaN(a) ? a : b);
}

// Rounds significand * 2^(exponent - bias - 127), significand not zero, to the
// extended format: to nearest, ties to even, subnormal below the normal range,
// infinity above it.
ExtendedBits roundPack(bool sign, int exponent, U128 significand) {
    int shift = leadingZeros(significand);
    significand = shiftLeft(significand, shift);
    exponent -= shift;
    if (exponent < 1) {
        // Moves the value down to the scale of exponent 1: an exponent of -3 shifts by 4. From 128
        // places on just the sticky bit is left, so the cap changes no result.
        significand = shiftRightSticky(significand, 1 - exponent > 200 ? 200 : 1 - exponent);
        exponent = 1;
    }
    const std::uint64_t half = 0x8000000000000000u;
    std::uint64_t kept = roundToNearestEven(significand.hi, significand.lo);
    // Rounding up 64 one bits wraps to zero, which stands for 2^64: the top bit with an exponent
    // one higher. The test of the high half tells this from a value that really rounded to zero.
    if (kept == 0 && significand.hi != 0) {
        kept = half;
        ++exponent;
    }
    if (exponent >= kExtendedMaxExponent) return infinity(sign);
    // A clear integer bit means subnormal or zero, stored with exponent 0, which has the scale of
    // 1. If rounding carried into the integer bit, the exponent 1 already held makes it the
    // smallest normal number.
    if ((kept & half) == 0) return pack(sign, 0, kept);
    return pack(sign, exponent, kept);
}

ExtendedBits addMagnitudes(ExtendedBits a, ExtendedBits b, bool subtractB) {
    Unpacked x = unpack(a);
    Unpacked y = unpack(b);
    // Subtraction is addition with the sign of b flipped. The flip is in y alone, so a NaN in b is
    // passed on with its own sign.
    y.sign = y.sign != subtractB;
    if (isNaN(a) || isNaN(b)) return propagateNaN(a, b);
    if (isInfinite(a) || isInfinite(b)) {
        if (isInfinite(a) && isInfinite(b) && x.sign != y.sign) return kDefaultNaN;
        return infinity(isInfinite(a) ? x.sign : y.sign);
    }
    // Two zeros give a negative zero only when both count as negative after the flip.
    if (isZero(a) && isZero(b)) return zero(x.sign && y.sign);
    if (isZero(b)) return a;
    // Built from y.sign, because returning b itself would lose the flip: 0 - 5 must give -5.
    if (isZero(a)) return pack(y.sign, biasedExponent(b), b.significand);
    // With the larger magnitude in x, the alignment shift is not negative and the sign of x is the
    // sign of the result.
    if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
        Unpacked t = x;
        x = y;
        y = t;
    }
    // 63 places, not 64, leave the top bit free for a carry. The scale of roundPack lies 64 places
    // lower, hence exponent + 1 below: 1 + 1 gives 2^127 with exponent 16384, which is 2.
    U128 larger = shiftLeft({0, x.significand}, 63);
    U128 smaller = shiftRightSticky(shiftLeft({0, y.significand}, 63), x.exponent - y.exponent);
    U128 sum = x.sign == y.sign ? add(larger, smaller) : subtract(larger, smaller);
    if (isZero(sum)) return zero(false);
    return roundPack(x.sign, x.exponent + 1, sum);
}

// Shifts a subnormal significand up to a set integer bit, lowering the exponent.
void normalize(Unpacked& u) {
    if (u.significand == 0) return;  // an unnormal zero significand has no bit to bring up
    int shift = leadingZeros64(u.significand);
    u.significand <<= shift;
    // The exponent may fall below 1 here, which the int can hold but the packed format cannot.
    u.exponent -= shift;
}

}  // namespace

ExtendedBits softAdd(ExtendedBits a, ExtendedBits b) { return addMagnitudes(a, b, false); }

ExtendedBits softSubtract(ExtendedBits a, ExtendedBits b) { return addMagnitudes(a, b, true); }

ExtendedBits softMultiply(ExtendedBits a, ExtendedBits b) {
    if (isNaN(a) || isNaN(b)) return propagateNaN(a, b);
    bool sign = signBit(a) != signBit(b);
    if (isInfinite(a) || isInfinite(b)) {
        if (isZero(a) || isZero(b)) return kDefaultNaN;
        return infinity(sign);
    }
    if (isZero(a) || isZero(b)) return zero(sign);
    Unpacked x = unpack(a);
    Unpacked y = unpack(b);
    // The two scales together hold the bias twice and 126 places, where roundPack expects it once
    // and 127. For 1 * 1 the exponent is 16384 and the product 2^126; its one leading zero brings
    // the exponent back to 16383.
    return roundPack(sign, x.exponent + y.exponent - kExtendedBias + 1, multiply64(x.significand, y.significand));
}

ExtendedBits softDivide(ExtendedBits a, ExtendedBits b) {
    if (isNaN(a) || isNaN(b)) return propagateNaN(a, b);
    bool sign = signBit(a) != signBit(b);
    if (isInfinite(a)) return isInfinite(b) ? kDefaultNaN : infinity(sign);
    if (isInfinite(b)) return zero(sign);
    if (isZero(b)) return isZero(a) ? kDefaultNaN : infinity(sign);
    if (isZero(a)) return zero(sign);
    Unpacked x = unpack(a);
    Unpacked y = unpack(b);
    // divideSignificands needs both top bits set, which a subnormal operand lacks.
    normalize(x);
    normalize(y);
    bool inexact = false;
    U128 quotient = divideSignificands(x.significand, y.significand, inexact);
    // Without the remainder's mark, a quotient just above a tie would round as an exact one.
    if (inexact) quotient.lo |= 1;
    // The quotient is already scaled by 2^127, so the bias that cancels is simply added back: 1 /
    // 2 gives 16383 - 16384 + 16383 = 16382, which is 0.5.
    return roundPack(sign, x.exponent - y.exponent + kExtendedBias, quotient);
}

ExtendedBits softFromDouble(double d) {
    std::uint64_t raw;
    std::memcpy(&raw, &d, sizeof raw);
    bool sign = (raw >> 63) != 0;
    int exponent = static_cast<int>((raw >> 52) & 0x7FF);
    std::uint64_t fraction = raw & 0xFFFFFFFFFFFFFu;
    if (exponent == 0x7FF) {
        if (fraction == 0) return infinity(sign);
        return pack(sign, kExtendedMaxExponent, 0x8000000000000000u | (fraction << 11));
    }
    if (exponent == 0) {
        if (fraction == 0) return zero(sign);
        // A subnormal double has the scale of exponent 1, here 15361. The smallest one is shifted
        // up by 52 to exponent 15309, so it becomes a normal number.
        Unpacked u{sign, 1 - 1023 + kExtendedBias, fraction << 11};
        normalize(u);
        return pack(sign, u.exponent, u.significand);
    }
    // The 52 fraction bits move up 11 places to lie right below the integer bit, which a double
    // leaves implicit.
    return pack(sign, exponent - 1023 + kExtendedBias, 0x8000000000000000u | (fraction << 11));
}

ExtendedBits softFromUint64(std::uint64_t n) {
    if (n == 0) return zero(false);
    // With this exponent the significand counts whole units. For n = 1 the shift of 63 leaves the
    // bare bias, which is 1.0.
    Unpacked u{false, 63 + kExtendedBias, n};
    normalize(u);
    return pack(false, u.exponent, u.significand);
}

double softToDouble(ExtendedBits b) {
    const bool sign = signBit(b);
    std::uint64_t raw = sign ? 0x8000000000000000u : 0;
    if (isNaN(b)) {
        // Drops the integer bit, keeps the upper payload bits that fit and makes the NaN quiet.
        raw |= 0x7FF8000000000000u | ((b.significand << 1) >> 12);
    } else if (isInfinite(b)) {
        raw |= 0x7FF0000000000000u;
    } else if (b.significand != 0) {
        Unpacked u = unpack(b);
        normalize(u);
        int exponent = u.exponent - kExtendedBias + 1023;
        // 53 bits are kept: 11 bits are rounded away, more below the normal range.
        int drop = exponent < 1 ? 11 + (1 - exponent) : 11;
        // At 128 just the sticky bit remains, far below half, and the result is a zero with the
        // sign kept.
        if (drop > 128) drop = 128;
        U128 shifted = shiftRightSticky({u.significand, 0}, drop);
        std::uint64_t kept = roundToNearestEven(shifted.hi, shifted.lo);
        if (exponent < 1) {
            // A subnormal; rounding up to 2^52 gives the smallest normal number.
            raw |= kept;
        } else {
            // Rounding up 53 one bits gives 2^53, one bit too wide, so it is halved and the
            // exponent raised. This comes before the range test because the carry itself can reach
            // infinity.
            if (kept == (std::uint64_t{1} << 53)) {
                kept >>= 1;
                ++exponent;
            }
            if (exponent >= 0x7FF) {
                raw |= 0x7FF0000000000000u;
            } else {
                raw |= (static_cast<std::uint64_t>(exponent) << 52) | (kept & 0xFFFFFFFFFFFFFu);
            }
        }
    }
    double d;
    std::memcpy(&d, &raw, sizeof d);
    return d;
}

}  // namespace naroze
