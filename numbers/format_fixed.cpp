#include "numbers/format_fixed.h"

#include <cstdint>
#include <utility>

#include "extended/extended.h"
#include "numbers/powers_of_ten_table.h"

namespace naroze {
namespace {

// Above this decimal exponent the field is written in exponent form.
constexpr int kLargestFixedExponent = 35;
constexpr std::uint64_t kTenTo18 = 1000000000000000000u;

std::string padded(std::string text, int width) {
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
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

// Lead character "0" or "1", then the rest of round(m * 10^17) as 18 digits;
// every position after them reads as "0".
struct DigitString {
    static constexpr std::size_t kLength = 19;
    char digits[kLength];

    char at(std::size_t i) const { return i < kLength ? digits[i] : '0'; }
};

DigitString digitString(Extended m) {
    const Extended tenTo17 = Extended::fromUint64(100000000000000000u);
    std::uint64_t scaled = roundToUint64((m * tenTo17).bits());
    DigitString s;
    s.digits[0] = '0';
    if (scaled >= kTenTo18) {
        s.digits[0] = '1';
        scaled -= kTenTo18;
    }
    for (std::size_t i = DigitString::kLength - 1; i > 0; --i, scaled /= 10) {
        s.digits[i] = static_cast<char>('0' + scaled % 10);
    }
    return s;
}

// One digit before the point, `fractionDigits` after, a signed four-digit exponent.
// The significant digits are those of the digit string, its lead included when it
// is "1" (a scaled magnitude from 10 to 16); they are rounded half up like the
// fixed form, at the last digit written.
std::string exponentForm(bool negative, const DigitString& s, int decimalExponent, std::size_t fractionDigits) {
    const std::size_t first = s.digits[0] == '1' ? 0 : 1;
    if (first == 0) ++decimalExponent;
    std::string significant;
    for (std::size_t i = 0; i <= fractionDigits + 1; ++i) significant += s.at(first + i);
    if (significant[fractionDigits + 1] >= '5' && roundUpAt(significant.data(), fractionDigits)) {
        significant[0] = '1';
        ++decimalExponent;
    }
    std::string text(1, negative ? '-' : ' ');
    text += significant[0];
    text += '.';
    text.append(significant, 1, fractionDigits);
    text += 'E';
    text += decimalExponent < 0 ? '-' : '+';
    int magnitude = decimalExponent < 0 ? -decimalExponent : decimalExponent;
    char exponentDigits[4];
    for (std::size_t i = 4; i-- > 0; magnitude /= 10) exponentDigits[i] = static_cast<char>('0' + magnitude % 10);
    text.append(exponentDigits, 4);
    return text;
}

}  // namespace

std::string formatFixed(double value, int width, int decimals) {
    if (decimals < 0) decimals = 0;
    const ExtendedBits bits = Extended::fromDouble(value).bits();
    if (isNaN(bits)) return padded("Nan", width);
    if (isInfinite(bits)) return padded(signBit(bits) ? "-Inf" : "+Inf", width);
    const bool negative = signBit(bits);

    Extended m = Extended::fromBits(withSign(bits, false));
    int decimalExponent = 0;
    if (!magnitudeLess(m.bits(), kPowerOfTen[1])) {
        for (;;) {
            const int binaryExponent = biasedExponent(m.bits()) - kExtendedBias;
            const int k = binaryExponent * 19728 / 65536;
            if (k == 0) break;
            decimalExponent += k;
            // For k of 28 and more 10^k is inexact; it is the extended value nearest to it.
            m = m / Extended::fromBits(kPowerOfTen[k]);
        }
    }

    DigitString s = digitString(m);
    if (decimalExponent > kLargestFixedExponent) {
        return padded(exponentForm(negative, s, decimalExponent, width > 10 ? static_cast<std::size_t>(width) - 9 : 1),
                      width);
    }

    // Rounded half up at the last decimal; from 18 characters on there is nothing
    // to round and the positions after the digit string are "0".
    const std::size_t last = static_cast<std::size_t>(decimalExponent) + 1 + static_cast<std::size_t>(decimals);
    if (last < DigitString::kLength - 1 && s.digits[last + 1] >= '5') roundUpAt(s.digits, last);

    const std::size_t integerEnd = static_cast<std::size_t>(decimalExponent) + 2;
    std::string text;
    if (negative) text += '-';
    for (std::size_t i = s.digits[0] == '0' ? 1 : 0; i < integerEnd; ++i) text += s.at(i);
    if (decimals > 0) {
        text += '.';
        for (std::size_t i = integerEnd; i <= last; ++i) text += s.at(i);
    }
    return padded(std::move(text), width);
}

}  // namespace naroze
