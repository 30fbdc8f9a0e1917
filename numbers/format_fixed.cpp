#include "numbers/format_fixed.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "extended/extended.h"
#include "numbers/powers_of_ten_table.h"
#include "numbers/kept_field.h"
#include "numbers/rounded_scaling.h"

namespace naroze {
namespace {

using namespace kept_field;

// Above this decimal exponent the field is written in exponent form.
constexpr int kLargestFixedExponent = 35;
constexpr std::uint64_t kTenTo18 = 1000000000000000000u;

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

// The digit string's characters 0 .. last, rounded half up by the next one, as
// one integer: the digits of round(m · 10^17) down to that position.
std::uint64_t keptDigits(std::uint64_t scaled, std::size_t last) {
    const std::size_t dropped = DigitString::kLength - 1 - last;
    std::uint64_t kept = divideByPowerOfTen(scaled, dropped);
    if (dropped != 0 && scaled - kept * kPowerOfTen64[dropped] >= kPowerOfTen64[dropped] / 2) ++kept;
    return kept;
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

bool fixed_field_detail::keptByProduct(double magnitude, int decimals, std::uint64_t& kept) {
    std::size_t digits;
    return keptFromProduct(magnitude, decimals, kept, digits);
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
    std::size_t length;
    if (writeField(out, value, decimals, length)) return padInPlace(out, length, width);
    std::uint64_t doubleBits;
    std::memcpy(&doubleBits, &value, sizeof doubleBits);
    const int doubleExponent = static_cast<int>((doubleBits >> 52) & 0x7FF);
    if (doubleExponent == 0x7FF) {
        const std::string_view text = (doubleBits << 12) != 0 ? "Nan" : (doubleBits >> 63) != 0 ? "-Inf" : "+Inf";
        text.copy(out, text.size());
        return padInPlace(out, text.size(), width);
    }
    const bool negative = (doubleBits >> 63) != 0;
    return writeFieldFromDigitString(out, negative, negative ? -value : value, width, decimals);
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
