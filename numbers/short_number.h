#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "numbers/hot_inline.h"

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
    constexpr std::uint64_t kZeros = 0x3030303030303030u;
    std::uint64_t low, last = 0, high = 0;
    std::memcpy(&low, p, 8);
    low ^= kZeros;
    const std::uint64_t lowMarks = noDigitTops(low);
    std::uint64_t highMarks = 0;
    if (n > 8) {
        std::memcpy(&last, p + n - 8, 8);
        last ^= kZeros;
        high = last >> (8 * (16 - n));  // the bytes from 8 on, the shared ones shifted out
        highMarks = noDigitTops(high);
        if (n < 16) highMarks &= (std::uint64_t{1} << (8 * (n - 8))) - 1;  // not the zeros shifted in
    } else {
        last = low;
    }
    std::size_t count = n;
    exponent = 0;
    if ((lowMarks | highMarks) != 0) {
        // One mark only, and that a point.
        const std::uint64_t marks = lowMarks != 0 ? lowMarks : highMarks;
        const int at = std::countr_zero(marks) / 8 + (lowMarks != 0 ? 0 : 8);
        if ((marks & (marks - 1)) != 0 || (lowMarks != 0 && highMarks != 0) || p[at] != '.') return false;
        const std::size_t fraction = n - 1 - static_cast<std::size_t>(at);
        if (at <= 8 && fraction <= 8) {
            // At most eight digits on each side: the integer digits are the first
            // word's lowest bytes, the fraction's the last word's highest.
            const std::uint64_t integerDigits = at == 0 ? 0 : low << (8 * (8 - at));
            const std::uint64_t fractionDigits = fraction == 0 ? 0 : last & (~std::uint64_t{0} << (8 * (8 - fraction)));
            digits = eightDigitValue(integerDigits) * kTenToThe[fraction] + eightDigitValue(fractionDigits);
            exponent = -static_cast<int>(fraction);
            return true;
        }
        // The point's byte taken out, the bytes after it moved down by one.
        if (at < 8) {
            const std::uint64_t below = (std::uint64_t{1} << (8 * at)) - 1;
            low = (low & below) | ((low >> 8) & ~below) | (high << 56);
            high >>= 8;
        } else {
            const std::uint64_t below = (std::uint64_t{1} << (8 * (at - 8))) - 1;
            high = (high & below) | ((high >> 8) & ~below);
        }
        --count;
        exponent = -static_cast<int>(count - static_cast<std::size_t>(at));
    }
    if (count == 0) {
        digits = 0;
    } else if (count <= 8) {
        digits = eightDigitValue(low << (8 * (8 - count)));  // leading zeros in the first bytes
    } else {
        const std::size_t first = count - 8;  // 1 to 8 digits before the last eight
        const std::uint64_t lastEight = first == 8 ? high : (low >> (8 * first)) | (high << (8 * (8 - first)));
        digits = eightDigitValue(low << (8 * (8 - first))) * 100000000u + eightDigitValue(lastEight);
    }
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

// 10^e = 5^e · 2^e, and 5^e is exact in 64 bits: the extended step is one
// rounding of an exact product or quotient, which the integers give as well.
// The cases of one operation, or none, inline where the token is read. Digits
// below 2^53 without an exponent are exact in a double on every build.
NAROZE_HOT_INLINE bool scaledOnce(std::uint64_t digits, int decimalExponent, double& value) {
    if (digits >= (std::uint64_t{1} << 53)) return false;
    value = static_cast<double>(static_cast<std::int64_t>(digits));
    if (decimalExponent == 0) return true;
    if (!kDoubleRoundsOnce || decimalExponent < -kLargestOnceRoundedQuotient || decimalExponent > 3) return false;
    value = decimalExponent < 0 ? value / kDoublePowerOfTen[-decimalExponent] : value * kDoublePowerOfTen[decimalExponent];
    return true;
}

// The token's value, when it is such a token (true); false leaves it to numberFromToken.
NAROZE_HOT_INLINE bool value(std::string_view token, double& result) {
    const char* p = token.data();
    std::size_t n = token.size();
    const bool negative = n != 0 && *p == '-';
    if (n != 0 && (*p == '+' || *p == '-')) {
        ++p;
        --n;
    }
    std::uint64_t digits;
    int exponent;
    double magnitude;
    if (!shortDecimal(p, n, digits, exponent) || !scaledOnce(digits, exponent, magnitude)) return false;
    result = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace naroze::short_number
