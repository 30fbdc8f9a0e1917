#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "numbers/hot_inline.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The common number token's value, inline where records are read: a token of 8
// to 16 characters of digits with at most one point, whose value takes one
// double operation or none. Every other token is left to the whole grammar.
namespace naroze::short_number {

inline constexpr std::uint64_t kTenToThe[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Eight digit values (0 to 9, the first in the lowest byte) as one integer.
NAROZE_HOT_INLINE std::uint64_t eightDigitValue(std::uint64_t v) {
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFu) * 0x000F424000000064u) + (((v >> 16) & 0x000000FF000000FFu) * 0x0000271000000001u)) >>
        32;
    return v & 0xFFFFFFFFu;
}

// The values of two words of eight digit values each, as eightDigitValue gives
// them: with SSE2, side by side, the pairs, fours and eights each in one
// multiply-add of 16-bit lanes (no sum passes 99999999 < 2^31).
NAROZE_HOT_INLINE void twoEightDigitValues(std::uint64_t first, std::uint64_t second, std::uint64_t& firstValue,
                                           std::uint64_t& secondValue) {
#if defined(__SSE2__)
    const __m128i bytes = _mm_set_epi64x(static_cast<long long>(second), static_cast<long long>(first));
    const __m128i zero = _mm_setzero_si128();
    const __m128i tensAndOnes = _mm_set1_epi32((1 << 16) | 10);  // the earlier digit of a pair in the lower lane
    const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), tensAndOnes),
                                          _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), tensAndOnes));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32((1 << 16) | 100));
    const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32((1 << 16) | 10000));
    firstValue = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
    secondValue = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
#else
    firstValue = eightDigitValue(first);
    secondValue = eightDigitValue(second);
#endif
}

// The top bit of each byte of the word (its digit value, the byte XOR '0') set
// where it is no digit, a value of 10 or more; exact for every byte, as the sum
// (v & 0x7F) + 0x76 stays within its byte.
NAROZE_HOT_INLINE std::uint64_t noDigitTops(std::uint64_t values) {
    return (((values & 0x7F7F7F7F7F7F7F7Fu) + 0x7676767676767676u) | values) & 0x8080808080808080u;
}

// A token of 8 to 16 characters of digits with at most one point among them,
// the common form, read from two words; any other leaves it to the grammar's
// reading. Its value is digits · 10^exponent.
NAROZE_HOT_INLINE bool shortDecimal(const char* p, std::size_t n, std::uint64_t& digits, int& exponent) {
    if constexpr (std::endian::native != std::endian::little) return false;
    if (n < 8 || n > 16) return false;
    // The first eight characters and the last eight, which share 16 - n of them.
    constexpr std::uint64_t kZeros = 0x3030303030303030u;
    std::uint64_t low, last;
    std::memcpy(&low, p, 8);
    std::memcpy(&last, p + n - 8, 8);
    low ^= kZeros;
    last ^= kZeros;
    const std::uint64_t lowMarks = noDigitTops(low), lastMarks = noDigitTops(last);
    if ((lowMarks | lastMarks) == 0) {
        exponent = 0;
        // The n - 8 digits before the last eight are the first word's lowest bytes.
        std::uint64_t head, lastEight;
        twoEightDigitValues(n == 8 ? 0 : low << (8 * (16 - n)), last, head, lastEight);
        digits = head * 100000000u + lastEight;
        return true;
    }
    // One mark only, and that a point: a mark in both words is one shared character.
    if ((lowMarks & (lowMarks - 1)) != 0 || (lastMarks & (lastMarks - 1)) != 0) return false;
    const std::size_t lastAt = n - 8 + static_cast<std::size_t>(std::countr_zero(lastMarks)) / 8;
    const std::size_t at = lowMarks != 0 ? static_cast<std::size_t>(std::countr_zero(lowMarks)) / 8 : lastAt;
    if ((lowMarks != 0 && lastMarks != 0 && at != lastAt) || p[at] != '.') return false;
    const std::size_t fraction = n - 1 - at;
    exponent = -static_cast<int>(fraction);
    if (at <= 8 && fraction <= 8) {
        // At most eight digits on each side: the integer digits are the first
        // word's lowest bytes, the fraction's the last word's highest.
        const std::uint64_t integerDigits = at == 0 ? 0 : low << (8 * (8 - at));
        const std::uint64_t fractionDigits = fraction == 0 ? 0 : last & (~std::uint64_t{0} << (8 * (8 - fraction)));
        std::uint64_t integerValue, fractionValue;
        twoEightDigitValues(integerDigits, fractionDigits, integerValue, fractionValue);
        digits = integerValue * kTenToThe[fraction] + fractionValue;
        return true;
    }
    // Nine digits or more on one side, so n > 9: the point's byte taken out of
    // the sixteen, the bytes after it moved down by one, then the first n - 9
    // digits and the last eight.
    std::uint64_t high = last >> (8 * (16 - n));  // the characters from the ninth on
    if (at < 8) {
        const std::uint64_t below = (std::uint64_t{1} << (8 * at)) - 1;
        low = (low & below) | ((low >> 8) & ~below) | (high << 56);
        high >>= 8;
    } else {
        const std::uint64_t below = (std::uint64_t{1} << (8 * (at - 8))) - 1;
        high = (high & below) | ((high >> 8) & ~below);
    }
    const std::size_t first = n - 9;  // 1 to 7 digits before the last eight
    const std::uint64_t lastEight = (low >> (8 * first)) | (high << (8 * (8 - first)));
    digits = eightDigitValue(low << (8 * (8 - first))) * 100000000u + eightDigitValue(lastEight);
    return true;
}

// Where the double arithmetic rounds each operation once to 53 bits, one
// operation gives the extended step's bits for digits below 2^53 and -4 <= e <= 3:
// - e >= 0: the product is an integer below 2^63, exact at 64 bits, so the
//   first rounding does nothing;
// - e < 0: the quotient x = digits / 10^k lies 1 / (5^k · 2^(54 - E)) or more
//   from any 53-bit midpoint other than itself (2^(E-1) <= x < 2^E, with
//   54 - E >= k), while the first rounding moves it at most 2^(E - 65): from
//   5^k < 2^11 on it cannot land on one, and rounding twice is rounding once.
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ == 0
inline constexpr bool kDoubleRoundsOnce = true;
#else
inline constexpr bool kDoubleRoundsOnce = false;  // x87 arithmetic: the 64-bit route
#endif
inline constexpr int kLargestOnceRoundedQuotient = 4;
inline constexpr double kDoublePowerOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4};

// digits · 10^exponent for exponent <= 0 in one division, which by 10^0 = 1 is
// exact: digits below 2^53 are exact in a double on every build.
NAROZE_HOT_INLINE bool scaledDown(std::uint64_t digits, int exponent, double& value) {
    constexpr int kLowest = kDoubleRoundsOnce ? -kLargestOnceRoundedQuotient : 0;
    if (digits >= (std::uint64_t{1} << 53) || exponent < kLowest) return false;
    value = static_cast<double>(static_cast<std::int64_t>(digits)) / kDoublePowerOfTen[-exponent];
    return true;
}

// 10^e = 5^e · 2^e, and 5^e is exact in 64 bits: the extended step is one
// rounding of an exact product or quotient, which the integers give as well.
// The cases of one operation, or none, inline where the token is read.
NAROZE_HOT_INLINE bool scaledOnce(std::uint64_t digits, int decimalExponent, double& value) {
    if (decimalExponent <= 0) return scaledDown(digits, decimalExponent, value);
    if (!kDoubleRoundsOnce || decimalExponent > 3 || digits >= (std::uint64_t{1} << 53)) return false;
    value = static_cast<double>(static_cast<std::int64_t>(digits)) * kDoublePowerOfTen[decimalExponent];
    return true;
}

// The token's value, when it is such a token (true); false leaves it to numberFromToken.
NAROZE_HOT_INLINE bool value(std::string_view token, double& result) {
    const char* p = token.data();
    std::size_t n = token.size();
    if (n < 8) return false;  // too short with or without a sign
    const bool negative = *p == '-';
    if (negative || *p == '+') {
        ++p;
        --n;
    }
    std::uint64_t digits;
    int exponent;
    double magnitude;
    if (!shortDecimal(p, n, digits, exponent) || !scaledDown(digits, exponent, magnitude)) return false;
    result = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace naroze::short_number
