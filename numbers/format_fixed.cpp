#include "numbers/format_fixed.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "extended/extended.h"
#include "numbers/powers_of_ten_table.h"
#include "numbers/hot_inline.h"
#include "numbers/rounded_scaling.h"

namespace naroze {
namespace {

// Above this decimal exponent the field is written in exponent form.
constexpr int kLargestFixedExponent = 35;
constexpr std::uint64_t kTenTo18 = 1000000000000000000u;

// "00" to "99", so that the digit string takes nine divisions, not eighteen.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Moves the `length` characters at `out` right so that they end at `width`.
std::size_t padInPlace(char* out, std::size_t length, int width) {
    if (static_cast<int>(length) >= width) return length;
    const std::size_t blanks = static_cast<std::size_t>(width) - length;
    std::memmove(out + blanks, out, length);
    std::memset(out, ' ', blanks);
    return static_cast<std::size_t>(width);
}

// Raises the digit at `position` by one, carrying leftwards through nines; true
// when the carry runs out of the first digit.
bool roundUpAt(char* digits, std::size_t position) {
    for (std::size_t i = position + 1; i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

// `n` below 10^9 as exactly nine digits.
void writeNineDigits(char* out, std::uint32_t n) {
    for (std::size_t i = 9; i > 1; i -= 2, n /= 100) std::memcpy(out + i - 2, kDigitPairs + std::size_t{2} * (n % 100), 2);
    out[0] = static_cast<char>('0' + n);
}

// Lead character "0" or "1", then the rest of round(m * 10^17) as 18 digits;
// every position after them reads as "0".
struct DigitString {
    static constexpr std::size_t kLength = 19;
    char digits[kLength];

    char at(std::size_t i) const { return i < kLength ? digits[i] : '0'; }
};

DigitString digitString(std::uint64_t scaled) {
    DigitString s;
    s.digits[0] = '0';
    if (scaled >= kTenTo18) {
        s.digits[0] = '1';
        scaled -= kTenTo18;
    }
    // Two independent halves of nine digits, each in 32-bit arithmetic.
    writeNineDigits(s.digits + 1, static_cast<std::uint32_t>(scaled / 1000000000u));
    writeNineDigits(s.digits + 10, static_cast<std::uint32_t>(scaled % 1000000000u));
    return s;
}

constexpr std::uint64_t kPowerOfTen64[] = {1u,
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
constexpr auto kMarginOfDigits = [] {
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

// The digit string's characters 0 .. last, rounded half up by the next one, as
// one integer: the digits of round(m · 10^17) down to that position.
std::uint64_t keptDigits(std::uint64_t scaled, std::size_t last) {
    const std::size_t dropped = DigitString::kLength - 1 - last;
    std::uint64_t kept = divideByPowerOfTen(scaled, dropped);
    if (dropped != 0 && scaled - kept * kPowerOfTen64[dropped] >= kPowerOfTen64[dropped] / 2) ++kept;
    return kept;
}

// The count of decimal digits of n, 0 for 0: the bit length times log10(2)
// gives it or one more.
std::size_t decimalLength(std::uint64_t n) {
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
        // characters moved on by one for the point.
        auto store = [](char* at, std::uint64_t word) { std::memcpy(at, &word, 8); };
        if (digits > 8) {
            const std::uint64_t high = kept / 100000000u;
            store(p, eightDigits(high) >> (8 * (16 - digits)));
            store(p + digits - 8, eightDigits(kept - high * 100000000u));
        } else {
            store(p, eightDigits(kept) >> (8 * (8 - digits)));
        }
        if (fraction == 0) return static_cast<std::size_t>(p - out) + digits;
        std::uint64_t fractionChars;
        std::memcpy(&fractionChars, p + integer, 8);
        store(p + integer + 1, fractionChars);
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

// One digit before the point, `fractionDigits` after, a signed four-digit exponent.
// The significant digits are those of the digit string, its lead included when it
// is "1" (a scaled magnitude from 10 to 16); they are rounded half up like the
// fixed form, at the last digit written.
std::size_t writeExponentForm(char* out, bool negative, const DigitString& s, int decimalExponent,
                              std::size_t fractionDigits) {
    const std::size_t first = s.digits[0] == '1' ? 0 : 1;
    if (first == 0) ++decimalExponent;
    char* const significant = out + 1;  // written in place, the point inserted after
    for (std::size_t i = 0; i <= fractionDigits + 1; ++i) significant[i] = s.at(first + i);
    if (significant[fractionDigits + 1] >= '5' && roundUpAt(significant, fractionDigits)) {
        significant[0] = '1';
        ++decimalExponent;
    }
    out[0] = negative ? '-' : ' ';
    std::memmove(significant + 2, significant + 1, fractionDigits);
    significant[1] = '.';
    char* p = significant + 2 + fractionDigits;
    *p++ = 'E';
    *p++ = decimalExponent < 0 ? '-' : '+';
    int magnitude = decimalExponent < 0 ? -decimalExponent : decimalExponent;
    for (std::size_t i = 4; i-- > 0; magnitude /= 10) p[i] = static_cast<char>('0' + magnitude % 10);
    return static_cast<std::size_t>(p + 4 - out);
}

// A non-negative finite double that is normal, as its 53-bit significand
// (the leading one included) and biased exponent: value = significand · 2^(biased - 1075).
struct NormalDouble {
    std::uint64_t significand;
    int biased;
};

bool normalDouble(double magnitude, NormalDouble& d) {
    std::uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    d.biased = static_cast<int>(bits >> 52);
    d.significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    return d.biased != 0;
}

}  // namespace

fixed_field_detail::ScaledMagnitude fixed_field_detail::scaledByExtended(double magnitude) {
    Extended m = Extended::fromDouble(magnitude);
    int decimalExponent = 0;
    if (!(m < Extended::fromUint64(10))) {
        // From 10 on the double is normal and its binary exponent is the extended one's.
        const Extended sixteen = Extended::fromUint64(16);
        std::uint64_t bits;
        std::memcpy(&bits, &magnitude, sizeof bits);
        for (int binaryExponent = static_cast<int>(bits >> 52) - 1023;;) {
            const int k = binaryExponent * 19728 / 65536;
            if (k == 0) break;
            decimalExponent += k;
            // For k of 28 and more 10^k is inexact; it is the extended value nearest to it.
            m = m / Extended::fromBits(kPowerOfTen[k]);
            if (m < sixteen) break;  // the next k would be 0
            binaryExponent = biasedExponent(m.bits()) - kExtendedBias;
        }
    }
    const Extended tenTo17 = Extended::fromUint64(100000000000000000u);
    return {(m * tenTo17).roundToUint64(), decimalExponent};
}

// The steps of the extended route where each is exact before its one rounding:
// 10^k and 10^17 are 5^k · 2^k and 5^17 · 2^17, with 5^k exact in 64 bits.
bool fixed_field_detail::scaledByIntegers(double magnitude, ScaledMagnitude& scaled) {
    scaled = {0, 0};
    NormalDouble d;
    if (!normalDouble(magnitude, d)) return magnitude == 0;  // a subnormal takes the extended route
    const std::uint64_t significand = d.significand;
    const int biased = d.biased, exponent = biased - 1075;
    Rounded64 m{significand << 11, exponent - 11};
    int k = 0;
    if (magnitude >= 10) {
        k = (biased - 1023) * 19728 / 65536;
        if (k > kLargestExactPowerOfFive) return false;
        if (k != 0) {
            m = roundedQuotientByPowerOfFive(significand, k, exponent - k);
            if (m.exponent + 63 >= 4) {  // 16 or more: the route divides once more, by ten
                m = roundedQuotientByPowerOfFive(m.significand, 1, m.exponent - 1);
                ++k;
            }
        }
    }
    constexpr int kDigitScale = 17;
    scaled = {roundedToInteger(roundedProduct(m.significand, kPowerOfFive.value[kDigitScale], m.exponent + kDigitScale)), k};
    return true;
}

// y = magnitude · 10^decimals exactly, as a 53-bit significand times a
// 57-bit power of ten: the field's kept digits are y rounded half up, wherever y
// lies farther from a half than the digit string's error. That string is
// round(m · 10^17) after two or three roundings to 64 bits, within 0.75 of its
// exact value; in units of y that is below 10^-(18 - W), W the field's digit
// count max(digits of floor(y), decimals + 1), which bounds the string's "last".
NAROZE_HOT_INLINE bool keptFromProduct(double magnitude, int decimals, std::uint64_t& kept) {
    constexpr std::size_t kMostDigits = 17;
    if (decimals < 0 || static_cast<std::size_t>(decimals) + 1 > kMostDigits) return false;
    kept = 0;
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
    const std::size_t digits = std::max(decimalLength(whole), static_cast<std::size_t>(decimals) + 1);
    // 2^64 · 10^-(18 - digits), rounded up: the least distance from a half that decides.
    const std::uint64_t margin = kMarginOfDigits[digits];
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    const std::uint64_t fromHalf = fraction > half ? fraction - half : half - fraction;
    if (fromHalf <= margin) return false;
    kept = whole + (fraction > half ? 1 : 0);
    return true;
}

bool fixed_field_detail::keptByProduct(double magnitude, int decimals, std::uint64_t& kept) {
    return keptFromProduct(magnitude, decimals, kept);
}

// The field from the digit string, wherever the product leaves it: apart, so
// that the common field's writing saves and restores no registers of its own.
[[gnu::noinline]] static std::size_t writeFieldFromDigitString(char* out, bool negative, double magnitude, int width,
                                                              int decimals) {
    fixed_field_detail::ScaledMagnitude scaled;
    if (!fixed_field_detail::scaledByIntegers(magnitude, scaled)) scaled = fixed_field_detail::scaledByExtended(magnitude);
    const int decimalExponent = scaled.decimalExponent;
    const std::size_t last = static_cast<std::size_t>(decimalExponent) + 1 + static_cast<std::size_t>(decimals);
    if (decimalExponent <= kLargestFixedExponent && last < DigitString::kLength) {
        const std::uint64_t kept = keptDigits(scaled.digits, last);
        const std::size_t digits = kept >= kPowerOfTen64[last] ? last + 1 : last;  // the lead "0" left out
        return padInPlace(out, writeKeptDigits(out, negative, kept, digits, decimals), width);
    }
    DigitString s = digitString(scaled.digits);
    if (decimalExponent > kLargestFixedExponent) {
        const std::size_t fractionDigits = width > 10 ? static_cast<std::size_t>(width) - 9 : 1;
        return padInPlace(out, writeExponentForm(out, negative, s, decimalExponent, fractionDigits), width);
    }

    // Beyond the digit string every position reads as "0": nothing to round.

    const std::size_t integerEnd = static_cast<std::size_t>(decimalExponent) + 2;
    const std::size_t integerBegin = s.digits[0] == '0' ? 1 : 0;
    char* p = out;
    if (negative) *p++ = '-';
    if (last < DigitString::kLength) {
        std::memcpy(p, s.digits + integerBegin, integerEnd - integerBegin);
        p += integerEnd - integerBegin;
        if (decimals > 0) {
            *p++ = '.';
            std::memcpy(p, s.digits + integerEnd, last + 1 - integerEnd);
            p += last + 1 - integerEnd;
        }
    } else {
        for (std::size_t i = integerBegin; i < integerEnd; ++i) *p++ = s.at(i);
        if (decimals > 0) {
            *p++ = '.';
            for (std::size_t i = integerEnd; i <= last; ++i) *p++ = s.at(i);
        }
    }
    return padInPlace(out, static_cast<std::size_t>(p - out), width);
}

std::size_t writeFixedField(char* out, double value, int width, int decimals) {
    if (decimals < 0) decimals = 0;
    std::uint64_t doubleBits;
    std::memcpy(&doubleBits, &value, sizeof doubleBits);
    const int doubleExponent = static_cast<int>((doubleBits >> 52) & 0x7FF);
    if (doubleExponent == 0x7FF) {
        const std::string_view text = (doubleBits << 12) != 0 ? "Nan" : (doubleBits >> 63) != 0 ? "-Inf" : "+Inf";
        text.copy(out, text.size());
        return padInPlace(out, text.size(), width);
    }
    const bool negative = (doubleBits >> 63) != 0;

    const double magnitude = negative ? -value : value;
    std::uint64_t kept;
    if (keptFromProduct(magnitude, decimals, kept)) {
        const std::size_t digits = std::max(decimalLength(kept), static_cast<std::size_t>(decimals) + 1);
        return padInPlace(out, writeKeptDigits(out, negative, kept, digits, decimals), width);
    }
    return writeFieldFromDigitString(out, negative, magnitude, width, decimals);
}

std::string formatFixed(double value, int width, int decimals) {
    char field[64];
    if (fixedFieldCapacity(width, decimals) <= sizeof field) {
        return std::string(field, writeFixedField(field, value, width, decimals));
    }
    std::string text(fixedFieldCapacity(width, decimals), '\0');
    text.resize(writeFixedField(text.data(), value, width, decimals));
    return text;
}

}  // namespace naroze
