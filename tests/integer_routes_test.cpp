// The integer routes of a token's value and of a field's digits against the
// extended routes they stand in for, bit for bit, on seeded inputs crowded on and
// beside the rounding boundaries of each step.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "numbers/format_fixed.h"
#include "numbers/number_token.h"
#include "numbers/rounded_scaling.h"
#include "seeded_random.h"
#include "test_counts.h"

namespace naroze {
namespace {

using testing_support::SeededRandom;
__extension__ typedef unsigned __int128 U128;

constexpr long kInputs = 10000000;

int bitLength(U128 v) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<std::uint64_t>(v));
}

// The inverse of an odd number modulo 2^128 (Newton's iteration).
U128 inverseModPowerOfTwo(U128 odd) {
    U128 x = odd;
    for (int i = 0; i < 7; ++i) x *= 2 - odd * x;
    return x;
}

U128 inverseModulo(U128 a, U128 m) {  // a and m coprime, m below 2^64
    __extension__ typedef __int128 S128;
    S128 t = 0, newT = 1, r = static_cast<S128>(m), newR = static_cast<S128>(a % m);
    while (newR != 0) {
        const S128 q = r / newR;
        const S128 nextT = t - q * newT, nextR = r - q * newR;
        t = newT;
        newT = nextT;
        r = newR;
        newR = nextR;
    }
    return static_cast<U128>(t < 0 ? t + static_cast<S128>(m) : t);
}

std::uint64_t randomDigits(SeededRandom& r, int count) {
    std::uint64_t low = 1;
    for (int i = 1; i < count; ++i) low *= 10;
    return low + r.below(low * 9);
}

// The bit patterns around a tie of one rounding, as the low `bits` bits of an
// exact value whose rounding drops them.
U128 nearTie(SeededRandom& r, int bits) {
    const U128 half = U128{1} << (bits - 1), all = (U128{1} << bits) - 1;
    const U128 patterns[] = {half, half - 1, half + 1, 0, 1, all, half - 2, half + 2};
    return patterns[r.below(8)] & all;
}

// digits · 5^e landing on or beside a tie of the 64-bit rounding, and where
// there is room on or beside a tie of the 53-bit one behind it: the digits solve
// the product's low bits modulo a power of two.
std::uint64_t productNearTies(SeededRandom& r, int e) {
    const U128 five = kPowerOfFive.value[e];
    const int fiveBits = bitLength(five);
    for (;;) {
        const int productBits = 65 + static_cast<int>(r.below(static_cast<std::uint64_t>(fiveBits + 63 - 65 + 1)));
        const int dropped = productBits - 64;
        const bool both = r.chance(60);
        const int solved = both ? dropped + 11 : dropped;
        U128 low = nearTie(r, dropped);
        if (both) low |= static_cast<U128>((r.chance(50) ? 0x400 : r.chance(50) ? 0x3FF : 0x401)) << dropped;
        const U128 modulus = U128{1} << solved;
        const U128 base = (low * inverseModPowerOfTwo(five)) & (modulus - 1);
        const U128 lowest = ((U128{1} << (productBits - 1)) + five - 1) / five, highest = ((U128{1} << productBits) - 1) / five;
        const U128 top = highest > UINT64_MAX ? U128{UINT64_MAX} : highest;
        if (lowest > top) continue;
        const U128 firstStep = lowest <= base ? 0 : (lowest - base + modulus - 1) / modulus;
        const U128 first = base + firstStep * modulus;
        if (first > top) {
            if (top - lowest < 4) continue;
            return static_cast<std::uint64_t>(lowest + r.below(static_cast<std::uint64_t>(top - lowest)));
        }
        const U128 steps = (top - first) / modulus;
        const U128 pick = steps == 0 ? 0 : r.below(static_cast<std::uint64_t>(steps > UINT64_MAX ? UINT64_MAX : steps));
        return static_cast<std::uint64_t>(first + pick * modulus);
    }
}

// digits / 5^k whose remainder after the quotient's 64 bits sits on or beside a
// half of 5^k, or whose quotient's low bits sit on or beside a 53-bit tie.
std::uint64_t quotientNearTies(SeededRandom& r, int k) {
    const U128 five = kPowerOfFive.value[k];
    const int digitBits = 1 + static_cast<int>(r.below(64));
    const int shift = 64 - digitBits + (r.chance(50) ? 64 : 63);  // the route's a·2^64 or a·2^63
    if (r.chance(50)) {
        const U128 halfFive = five / 2;
        const U128 targets[] = {halfFive, halfFive + 1, halfFive - 1, 0, 1, five - 1, halfFive + 2, halfFive - 2};
        const U128 target = targets[r.below(8)] % five;
        // digits · 2^shift ≡ target (mod 5^k)
        U128 powerOfTwo = 1 % five;
        for (int i = 0; i < shift; ++i) powerOfTwo = powerOfTwo * 2 % five;
        const U128 base = target * inverseModulo(powerOfTwo, five) % five;
        const U128 lowest = U128{1} << (digitBits - 1), highest = (U128{1} << digitBits) - 1;
        const U128 first = base >= lowest ? base : base + (lowest - base + five - 1) / five * five;
        if (first <= highest) {
            const U128 steps = (highest - first) / five;
            return static_cast<std::uint64_t>(first + (steps == 0 ? 0 : r.below(static_cast<std::uint64_t>(steps))) * five);
        }
    }
    // A quotient with low bits near a 53-bit tie, and the digits nearest to it.
    const std::uint64_t lowBits[] = {0x400, 0x3FF, 0x401, 0, 0x7FF};
    const U128 quotient = ((r.next() | (std::uint64_t{1} << 63)) & ~std::uint64_t{0x7FF}) | lowBits[r.below(5)];
    const U128 digits = (quotient * five) >> shift;
    const std::uint64_t result = static_cast<std::uint64_t>(digits) + r.below(2);
    return result == 0 ? 1 : result;
}

// Digits below 2^53 whose quotient by 10^k lies as near to a 53-bit midpoint M
// as any such quotient can, 1 / (5^k · 2^(54 - E)) from it: (2j + 1) · 5^k ± 1 is
// a multiple of 2^(54 - E - k), or three times as far. From k = 5 on the
// 64-bit rounding can land on M.
std::uint64_t quotientBesideMidpoint(SeededRandom& r, int k) {
    const U128 five = kPowerOfFive.value[k];
    int tenBits = 0;
    while ((U128{1} << tenBits) < five << k) ++tenBits;
    const int e = 53 - tenBits - static_cast<int>(r.below(8));
    const int shift = 54 - e - k;
    const U128 modulus = U128{1} << shift, inverse = inverseModPowerOfTwo(five) & (modulus - 1);
    // odd · 5^k + d or - d: with d = 1 the tie goes to where one rounding goes,
    // with d = 3 to the other side (odd is then 1 or 3 modulo 4).
    const bool above = r.chance(50);
    const U128 d = r.chance(50) ? 1 : 3;
    const U128 residue = ((above ? modulus - d : d) * inverse) & (modulus - 1);
    const U128 lowest = U128{1} << 53, first = (lowest - residue + modulus - 1) / modulus;
    const U128 steps = ((U128{1} << 54) - 1 - residue) / modulus - first + 1;
    const U128 odd = residue + (first + static_cast<U128>(r.next()) % steps) * modulus;
    return static_cast<std::uint64_t>((above ? odd * five + d : odd * five - d) >> shift);
}

std::string describe(std::uint64_t digits, int e) { return std::to_string(digits) + "e" + std::to_string(e); }

TEST(IntegerRoutes, TokenValueMatchesTheExtendedStepBitForBit) {
    SeededRandom r{20261217};
    const long count = testing_support::scaledCount(kInputs);
    long tied = 0, twiceDiffers = 0;
    for (long i = 0; i < count; ++i) {
        const int e = static_cast<int>(r.below(61)) - 30;
        std::uint64_t digits;
        const std::uint64_t kind = r.below(5);
        if (kind == 0 || e == 0 || std::abs(e) > kLargestExactPowerOfFive) {
            digits = randomDigits(r, 1 + static_cast<int>(r.below(19)));
        } else if (kind == 1) {
            digits = r.next() >> r.below(64);
            if (digits == 0) digits = 1;
        } else if (kind == 2 && e < 0 && e >= -8) {
            digits = quotientBesideMidpoint(r, -e);
            // From 10^5 on some of these round twice to another double than once.
            const double once = static_cast<double>(digits) / std::pow(10.0, -e);
            if (once != number_token_detail::scaledByExtended(digits, e)) ++twiceDiffers;
        } else {
            digits = e >= 0 ? productNearTies(r, e) : quotientNearTies(r, -e);
        }
        const double extended = number_token_detail::scaledByExtended(digits, e);
        if (std::abs(e) <= kLargestExactPowerOfFive) {
            const double integers = number_token_detail::scaledByIntegers(digits, e);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(integers), std::bit_cast<std::uint64_t>(extended)) << describe(digits, e);
        }
        // The token takes the route its exponent chooses, with the same bits.
        const std::string token = std::to_string(digits) + "e" + std::to_string(e);
        double parsed = 0;
        ASSERT_TRUE(numberFromToken(token, parsed)) << token;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(parsed), std::bit_cast<std::uint64_t>(extended)) << token;
        if (kind >= 2 && e >= 0) ++tied;
    }
    EXPECT_GT(tied, count / 10);  // the boundary cases were made, not given up on
    EXPECT_GT(twiceDiffers, count / 10000);
}

// The common token, digits with at most one point, read from two words, against
// the same digits and exponent in the form that the digits are gathered from.
TEST(IntegerRoutes, ShortDecimalTokenMatchesTheGatheredDigits) {
    SeededRandom r{20261221};
    const long count = testing_support::scaledCount(kInputs / 5);
    for (long i = 0; i < count; ++i) {
        const int length = 1 + static_cast<int>(r.below(18));
        std::string digits;
        const bool zeros = r.chance(2);  // a zero with a sign and decimals: -0.0000000 is -0
        for (int d = 0; d < length; ++d) {
            digits += static_cast<char>('0' + (zeros ? 0 : r.chance(20) ? 9 * r.below(2) : r.below(10)));
        }
        const std::size_t point = r.below(static_cast<std::uint64_t>(length) + 2);  // past the end: no point
        std::string token = r.chance(30) ? "-" : "";
        token += point <= digits.size() ? digits.substr(0, point) + "." + digits.substr(point) : digits;
        const int fraction = point <= digits.size() ? static_cast<int>(digits.size() - point) : 0;
        const std::string gathered = (token[0] == '-' ? "-" : "") + digits + "e" + std::to_string(-fraction);
        double fromToken = 0, fromGathered = 0;
        ASSERT_TRUE(numberFromToken(token, fromToken)) << token;
        ASSERT_TRUE(numberFromToken(gathered, fromGathered)) << gathered;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(fromToken), std::bit_cast<std::uint64_t>(fromGathered)) << token;
    }
}

// The rounding steps one by one, against values whose rounding is known by
// construction: ties go to the even neighbour, a hair beyond one goes away.
TEST(IntegerRoutes, EachRoundingStepOnItsTies) {
    // 2^64 + 1 = 274177 · 67280421310721 and 3 · (2^63 + 1): odd 65-bit products,
    // ties of the 64-bit rounding, one rounded down to even, one up.
    EXPECT_EQ(roundedProduct(274177, 67280421310721, 0).significand, std::uint64_t{1} << 63);
    EXPECT_EQ(roundedProduct(3, (std::uint64_t{1} << 63) + 1, 0).significand, 0xC000000000000002u);
    EXPECT_EQ(roundedProduct(3, (std::uint64_t{1} << 63) + 1, 0).exponent, 1);
    // (2^50 - 1)(2^50 + 1) = 2^100 - 1: sixty-four ones and more, carried into a new bit.
    const Rounded64 carried = roundedProduct((std::uint64_t{1} << 50) - 1, (std::uint64_t{1} << 50) + 1, 0);
    EXPECT_EQ(carried.significand, std::uint64_t{1} << 63);
    EXPECT_EQ(carried.exponent, 37);
    // 1/3 and 2/3: 0xAAAA... and 0xAAAA...B, the quotient's remainder deciding.
    EXPECT_EQ(roundedQuotient(1, 3, 0).significand, 0xAAAAAAAAAAAAAAABu);
    EXPECT_EQ(roundedQuotient(1, 3, 0).exponent, -65);
    EXPECT_EQ(roundedQuotient(2, 3, 0).significand, 0xAAAAAAAAAAAAAAABu);
    EXPECT_EQ(roundedQuotient(9, 9, 0).significand, std::uint64_t{1} << 63);
    // 53-bit ties: 0x400 below the 53 bits goes to the even neighbour.
    EXPECT_EQ(roundedToDouble({(std::uint64_t{1} << 63) | 0x400, -63}), 1.0);
    EXPECT_EQ(roundedToDouble({(std::uint64_t{1} << 63) | 0xC00, -63}), 1.0 + 0x1p-51);
    EXPECT_EQ(roundedToDouble({(std::uint64_t{1} << 63) | 0x401, -63}), 1.0 + 0x1p-52);
    EXPECT_EQ(roundedToDouble({UINT64_MAX, -63}), 2.0);
    // The integer: 2.5 → 2, 3.5 → 4, 0.5 → 0, just above 0.5 → 1.
    EXPECT_EQ(roundedToInteger({0xA000000000000000u, -62}), 2u);
    EXPECT_EQ(roundedToInteger({0xE000000000000000u, -62}), 4u);
    EXPECT_EQ(roundedToInteger({std::uint64_t{1} << 63, -64}), 0u);
    EXPECT_EQ(roundedToInteger({(std::uint64_t{1} << 63) + 1, -64}), 1u);
    EXPECT_EQ(roundedToInteger({std::uint64_t{1} << 63, -200}), 0u);
}

// Field magnitudes: survey values as the token reader gives them, values next to
// a half of the 18th digit, doubles whose product with 5^17 ties at 64 bits, and
// doubles of every binary exponent up to where the integer route gives way.
double fieldMagnitude(SeededRandom& r) {
    switch (r.below(5)) {
    case 0: {
        const int decimals = static_cast<int>(r.below(18));
        const std::string token = std::to_string(randomDigits(r, 1 + static_cast<int>(r.below(19)))) + "e-" +
                                  std::to_string(decimals);
        return *numberFromToken(token);
    }
    case 1: {
        // 18 significant digits then a 5: the half of the last digit written.
        const std::string token =
            std::to_string(randomDigits(r, 18)) + "5e" + std::to_string(static_cast<int>(r.below(46)) - 36);
        double v = *numberFromToken(token);
        for (std::uint64_t steps = r.below(4); steps > 0; --steps) v = std::nextafter(v, r.chance(50) ? 0.0 : INFINITY);
        return v;
    }
    case 2: {
        // M · 5^17 with 93 bits: its low 29 bits on or beside a half.
        const U128 five = kPowerOfFive.value[17];
        const U128 modulus = U128{1} << 29;
        const U128 base = (nearTie(r, 29) * inverseModPowerOfTwo(five)) & (modulus - 1);
        const std::uint64_t lowest = std::uint64_t{1} << 52;
        std::uint64_t m = static_cast<std::uint64_t>(base) | ((lowest + r.below(lowest)) & ~static_cast<std::uint64_t>(modulus - 1));
        m |= lowest;
        const double scale = std::ldexp(1.0, -52 + static_cast<int>(r.below(4)));
        return static_cast<double>(m) * scale;  // below 16: no division before the product
    }
    case 3: return std::bit_cast<double>(r.next() & 0x7FFFFFFFFFFFFFFFu) ;
    default: {
        const std::uint64_t biased = 1023 - 70 + r.below(70 + 100);
        return std::bit_cast<double>((biased << 52) | (r.next() >> 12));
    }
    }
}

TEST(IntegerRoutes, FieldDigitsMatchTheExtendedStepsBitForBit) {
    SeededRandom r{20261218};
    const long count = testing_support::scaledCount(kInputs);
    long answered = 0;
    for (long i = 0; i < count; ++i) {
        const double magnitude = fieldMagnitude(r);
        if (!std::isfinite(magnitude)) continue;
        fixed_field_detail::ScaledMagnitude byIntegers;
        if (!fixed_field_detail::scaledByIntegers(magnitude, byIntegers)) {
            // Given way only where a power of ten is inexact, or to a subnormal.
            ASSERT_TRUE(magnitude >= 0x1p94 || (magnitude != 0 && magnitude < 0x1p-1022)) << std::hexfloat << magnitude;
            continue;
        }
        ++answered;
        const fixed_field_detail::ScaledMagnitude byExtended = fixed_field_detail::scaledByExtended(magnitude);
        ASSERT_EQ(byIntegers.digits, byExtended.digits) << std::hexfloat << magnitude;
        ASSERT_EQ(byIntegers.decimalExponent, byExtended.decimalExponent) << std::hexfloat << magnitude;
    }
    EXPECT_GT(answered, count / 2);
}

// The field's kept digits as the digit string gives them, character by
// character: the 19 digits of round(m · 10^17) up to "last", plus one where the
// next character is 5 or more.
bool keptByDigitString(double magnitude, int decimals, std::uint64_t& kept) {
    const fixed_field_detail::ScaledMagnitude scaled = fixed_field_detail::scaledByExtended(magnitude);
    const int last = scaled.decimalExponent + 1 + decimals;
    if (last >= 18) return false;
    char text[24];
    std::snprintf(text, sizeof text, "%019llu", static_cast<unsigned long long>(scaled.digits));
    kept = 0;
    for (int i = 0; i <= last; ++i) kept = kept * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (text[last + 1] >= '5') ++kept;
    return true;
}

// Field values on and beside a half of their last decimal: a token ending in 5
// one place further, read, then moved by a few units of its last bit.
double besideHalfOfDecimal(SeededRandom& r, int decimals) {
    const int integerDigits = 1 + static_cast<int>(r.below(static_cast<std::uint64_t>(17 - decimals)));
    std::string token = std::to_string(randomDigits(r, integerDigits)) + ".";
    for (int i = 0; i < decimals; ++i) token += static_cast<char>('0' + r.below(10));
    token += '5';
    double v = *numberFromToken(token);
    for (std::uint64_t steps = r.below(4); steps > 0; --steps) v = std::nextafter(v, r.chance(50) ? 0.0 : INFINITY);
    return v;
}

TEST(IntegerRoutes, FieldKeptDigitsFromTheProductMatchTheDigitString) {
    SeededRandom r{20261220};
    const long count = testing_support::scaledCount(kInputs);
    long answered = 0, declined = 0;
    for (long i = 0; i < count; ++i) {
        const int decimals = static_cast<int>(r.below(17));
        const double magnitude = r.chance(70) ? besideHalfOfDecimal(r, decimals) : fieldMagnitude(r);
        if (!std::isfinite(magnitude)) continue;
        std::uint64_t byProduct = 0, byString = 0;
        if (!fixed_field_detail::keptByProduct(magnitude, decimals, byProduct)) {
            ++declined;
            continue;
        }
        ++answered;
        ASSERT_TRUE(keptByDigitString(magnitude, decimals, byString)) << std::hexfloat << magnitude << " " << decimals;
        ASSERT_EQ(byProduct, byString) << std::hexfloat << magnitude << " " << decimals;
    }
    EXPECT_GT(answered, count / 3);
    EXPECT_GT(declined, count / 100);  // the margin was met, and left to the digit string
}

}  // namespace
}  // namespace naroze
