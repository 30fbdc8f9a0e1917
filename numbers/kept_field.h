#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "numbers/hot_inline.h"
#include "numbers/wide_product.h"

// The fixed field straight from the exact product of the magnitude and
// 10^decimals, inline where records are written; format_fixed.cpp holds every
// other route.
namespace naroze::kept_field {

// "00" to "99", so that the digit string takes nine divisions, not eighteen.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline constexpr std::uint64_t kPowerOfTen64[] = {1u,
                                           10u,
                                           100u,
                                           1000u,
                                           10000u,
                                           100000u,
                                           1000000u,
                                           10000000u,
                                           100000000u,
                                           1000000000u,
                                           10000000000u,
                                           100000000000u,
                                           1000000000000u,
                                           10000000000000u,
                                           100000000000000u,
                                           1000000000000000u,
                                           10000000000000000u,
                                           100000000000000000u,
                                           1000000000000000000u,
                                           10000000000000000000u};

// 2^64 / 10^(18 - n) rounded up, n = 1 .. 17; see keptByProduct.
inline constexpr auto kMarginOfDigits = [] {
    struct Table {
        std::uint64_t value[18];
        constexpr std::uint64_t operator[](std::size_t i) const { return value[i]; }
    } t{};
    for (std::size_t n = 1; n <= 17; ++n) {
        const std::uint64_t divisor = kPowerOfTen64[18 - n];
        // ceil(2^64 / d) = floor((2^64 - 1) / d) + 1 for a d that is no power of two
        t.value[n] = ~std::uint64_t{0} / divisor + 1;
    }
    return t;
}();

// v / 10^k for k up to 18, each a division by a constant (a product) rather
// than by a variable: the divisor repeats from field to field.
NAROZE_HOT_INLINE std::uint64_t divideByPowerOfTen(std::uint64_t v, std::size_t k) {
#if defined(__EMSCRIPTEN__)
    return v / kPowerOfTen64[k];  // WebAssembly divides by a constant no faster
#else
    switch (k) {
#define NAROZE_CASE(n) \
    case n: return v / kPowerOfTen64[n];
        NAROZE_CASE(1) NAROZE_CASE(2) NAROZE_CASE(3) NAROZE_CASE(4) NAROZE_CASE(5) NAROZE_CASE(6)
        NAROZE_CASE(7) NAROZE_CASE(8) NAROZE_CASE(9) NAROZE_CASE(10) NAROZE_CASE(11) NAROZE_CASE(12)
        NAROZE_CASE(13) NAROZE_CASE(14) NAROZE_CASE(15) NAROZE_CASE(16) NAROZE_CASE(17) NAROZE_CASE(18)
#undef NAROZE_CASE
    default: return v;
    }
#endif
}

// Eight digits of n < 10^8 as characters, the first in the lowest byte of a
// little-endian word: the divisions by 10^4, 100 and 10 side by side in lanes.
NAROZE_HOT_INLINE std::uint64_t eightDigits(std::uint64_t n) {
    const std::uint64_t merged = (n / 10000) | ((n % 10000) << 32);
    const std::uint64_t hundreds = ((merged * 10486) >> 20) & 0x0000007F0000007Fu;  // x / 100 for x < 10^4
    const std::uint64_t pairs = hundreds | ((merged - hundreds * 100) << 16);
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Fu;  // x / 10 for x < 100
    return (tens | ((pairs - tens * 10) << 8)) + 0x3030303030303030u;
}

// The count of decimal digits of n, 0 for 0: the bit length times log10(2)
// gives it or one more.
NAROZE_HOT_INLINE std::size_t decimalLength(std::uint64_t n) {
    const std::size_t guess = static_cast<std::size_t>(std::bit_width(n | 1)) * 1233 >> 12;
    return guess + (n >= kPowerOfTen64[guess] ? 1 : 0);
}

// n < 10^count as exactly `count` digits at p (leading zeros included), eight
// characters a store: the first store may reach 8 characters past the digits.
NAROZE_HOT_INLINE void writeDigits(char* p, std::uint64_t n, std::size_t count) {
    auto store = [&](std::uint64_t word) { std::memcpy(p, &word, 8); };
    if (count > 16) {
        const std::uint64_t top = n / 10000000000000000u;
        n -= top * 10000000000000000u;
        store(eightDigits(top) >> (8 * (24 - count)));
        p += count - 16;
        count = 16;
    }
    if (count > 8) {
        const std::uint64_t high = n / 100000000u;
        store(eightDigits(high) >> (8 * (16 - count)));
        p += count - 8;
        store(eightDigits(n - high * 100000000u));
    } else if (count > 2) {
        store(eightDigits(n) >> (8 * (8 - count)));
    } else {
        std::memcpy(p, kDigitPairs + 2 * n + (2 - count), 2);  // one or two of the pair "0n" or "nn"
    }
}

// The kept digits as the field: `digits` of them (leading zeros included), the
// point before the last `decimals`. `out` holds at least 39 + decimals
// characters, and a field of at most 19 digits leaves 8 of them past its end
// for the stores that reach beyond.
NAROZE_HOT_INLINE std::size_t writeKeptDigits(char* out, bool negative, std::uint64_t kept, std::size_t digits, int decimals) {
    const std::size_t fraction = static_cast<std::size_t>(decimals);
    const std::size_t integer = digits - fraction;
    char* p = out;
    if (negative) *p++ = '-';
    if constexpr (std::endian::native != std::endian::little) {
        char* const end = p + digits + (fraction > 0 ? 1 : 0);
        for (char* q = end; q-- > p; kept /= 10) {
            if (fraction > 0 && q == p + integer) *q-- = '.';
            *q = static_cast<char>('0' + kept % 10);
        }
        return static_cast<std::size_t>(end - out);
    }
    if (digits <= 16 && fraction <= 8) {
        // The digits in one run, eight characters a store, then the fraction's
        // characters, the last of the last word, stored again one further on
        // for the point.
        auto store = [](char* at, std::uint64_t word) { std::memcpy(at, &word, 8); };
        std::uint64_t lastWord;
        char* lastAt = p;
        if (digits > 8) {
            const std::uint64_t high = kept / 100000000u;
            if (digits <= 10) {
                std::memcpy(p, kDigitPairs + 2 * high + (10 - digits), 2);  // "0n" or "nn"; the next store covers a second byte too many
            } else {
                store(p, eightDigits(high) >> (8 * (16 - digits)));
            }
            lastWord = eightDigits(kept - high * 100000000u);
            lastAt = p + digits - 8;
        } else {
            lastWord = eightDigits(kept) >> (8 * (8 - digits));
        }
        store(lastAt, lastWord);
        if (fraction == 0) return static_cast<std::size_t>(p - out) + digits;
        const std::size_t before = static_cast<std::size_t>(p + integer - lastAt);  // the last word's bytes before the fraction, 0 to 7
        store(p + integer + 1, lastWord >> (8 * before));
        p[integer] = '.';
        return static_cast<std::size_t>(p - out) + digits + 1;
    }
    const std::uint64_t whole = divideByPowerOfTen(kept, fraction);
    writeDigits(p, whole, integer);
    p += integer;
    if (fraction > 0) {
        *p++ = '.';
        writeDigits(p, kept - whole * kPowerOfTen64[fraction], fraction);
        p += fraction;
    }
    return static_cast<std::size_t>(p - out);
}

// A non-negative finite double that is normal, as its 53-bit significand
// (the leading one included) and biased exponent: value = significand · 2^(biased - 1075).
struct NormalDouble {
    std::uint64_t significand;
    int biased;
};

NAROZE_HOT_INLINE bool normalDouble(double magnitude, NormalDouble& d) {
    std::uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    d.biased = static_cast<int>(bits >> 52);
    d.significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    return d.biased != 0;
}


// y = magnitude · 10^decimals exactly, as a 53-bit significand times a
// 57-bit power of ten: the field's kept digits are y rounded half up, wherever y
// lies farther from a half than the digit string's error. That string is
// round(m · 10^17) after two or three roundings to 64 bits, within 0.75 of its
// exact value; in units of y that is below 10^-(18 - W), W the field's digit
// count max(digits of floor(y), decimals + 1), which bounds the string's "last".
// `fieldDigits` is the count of digits that the field writes, max(digits of the
// kept digits, decimals + 1).
NAROZE_HOT_INLINE bool keptFromProduct(double magnitude, int decimals, std::uint64_t& kept, std::size_t& fieldDigits) {
    constexpr std::size_t kMostDigits = 17;
    if (decimals < 0 || static_cast<std::size_t>(decimals) + 1 > kMostDigits) return false;
    kept = 0;
    fieldDigits = static_cast<std::size_t>(decimals) + 1;
    NormalDouble d;
    if (!normalDouble(magnitude, d)) return magnitude == 0;  // a subnormal takes the digit string's route
    const std::uint64_t significand = d.significand;
    const int shift = 1075 - d.biased;  // y = significand · 10^decimals / 2^shift
    if (shift < 0 || shift > 127) return false;
    const wide_detail::Unsigned128 y = multiplyWide(significand, kPowerOfTen64[decimals]);
    // The whole part, and the first 64 bits of the fraction (those below move y
    // by less than 2^-64, far inside the margin).
    std::uint64_t whole, fraction;
    if (shift >= 64) {
        whole = shift == 64 ? y.high : y.high >> (shift - 64);
        fraction = shift == 64 ? y.low : (y.high << (128 - shift)) | (y.low >> (shift - 64));
    } else {
        if (shift != 0 && (y.high >> shift) != 0) return false;  // 2^64 and beyond
        whole = shift == 0 ? y.low : (y.high << (64 - shift)) | (y.low >> shift);
        fraction = shift == 0 ? 0 : y.low << (64 - shift);
        if (shift == 0 && y.high != 0) return false;
    }
    if (whole >= kPowerOfTen64[kMostDigits]) return false;
    const std::size_t wholeDigits = decimalLength(whole);
    const std::size_t digits = std::max(wholeDigits, fieldDigits);
    // 2^64 · 10^-(18 - digits), rounded up: the least distance from a half that decides.
    const std::uint64_t margin = kMarginOfDigits[digits];
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    const std::uint64_t fromHalf = fraction > half ? fraction - half : half - fraction;
    if (fromHalf <= margin) return false;
    kept = whole + (fraction > half ? 1 : 0);
    const std::size_t keptLength = wholeDigits + (kept == kPowerOfTen64[wholeDigits] ? 1 : 0);  // 99 + 1 has three
    fieldDigits = std::max(keptLength, fieldDigits);
    return true;
}

// The field without padding, for a finite value whose digits the product
// gives (true), into `out` of fixedFieldCapacity(width, decimals) characters.
NAROZE_HOT_INLINE bool writeField(char* out, double value, int decimals, std::size_t& length) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    std::uint64_t kept;
    std::size_t digits;
    if (!keptFromProduct(negative ? -value : value, decimals, kept, digits)) return false;  // also every NaN and infinity
    length = writeKeptDigits(out, negative, kept, digits, decimals);
    return true;
}

}  // namespace naroze::kept_field
