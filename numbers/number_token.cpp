#include "numbers/number_token.h"

#include "extended/float_trap.h"
#include "numbers/powers_of_ten_table.h"

namespace naroze {
namespace {

// Decimal exponents at or beyond these limits give infinity and zero.
constexpr int kExponentLimit = 5120;
// Saturates a written exponent far beyond the limits, whatever its length.
constexpr int kExponentSaturation = 100000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Three steps: 10^(a mod 32), 10^(32 ((a div 32) mod 16)), 10^(512 (a div 512)),
// each the extended value nearest to the exact power; a step by 10^0 is exact.
Extended scaleByPowerOfTen(Extended value, int decimalExponent) {
    const int a = decimalExponent < 0 ? -decimalExponent : decimalExponent;
    const ExtendedBits powers[] = {kPowerOfTen[a % 32], kPowerOfTenTimes32[(a / 32) % 16],
                                   kPowerOfTenTimes512[a / 512]};
    for (ExtendedBits power : powers) {
        Extended p = Extended::fromBits(power);
        value = decimalExponent > 0 ? trapped::multiply(value, p) : trapped::divide(value, p);
    }
    return value;
}

}  // namespace

std::optional<double> numberFromToken(std::string_view token) {
    std::size_t i = 0;
    const std::size_t n = token.size();
    bool negative = false;
    if (i < n && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    if (i == n) return std::nullopt;

    // Accumulated as value * 10 + digit, each of the two operations rounded to
    // nearest in extended precision; exact up to 19 digits.
    const Extended ten = Extended::fromUint64(10);
    Extended value = Extended::fromUint64(0);
    int fractionDigits = 0;
    for (; i < n && isDigit(token[i]); ++i) {
        value = value * ten + Extended::fromUint64(static_cast<unsigned>(token[i] - '0'));
    }
    if (i < n && token[i] == '.') {
        for (++i; i < n && isDigit(token[i]); ++i) {
            value = value * ten + Extended::fromUint64(static_cast<unsigned>(token[i] - '0'));
            ++fractionDigits;
        }
    }
    int writtenExponent = 0;
    if (i < n && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (token[i] == '+' || token[i] == '-')) {
            negativeExponent = token[i] == '-';
            ++i;
        }
        if (i == n || !isDigit(token[i])) return std::nullopt;
        for (; i < n && isDigit(token[i]); ++i) {
            if (writtenExponent < kExponentSaturation) writtenExponent = writtenExponent * 10 + (token[i] - '0');
        }
        if (negativeExponent) writtenExponent = -writtenExponent;
    }
    if (i != n) return std::nullopt;

    const int decimalExponent = writtenExponent - fractionDigits;
    if (decimalExponent >= kExponentLimit) {
        value = Extended::fromBits({0x8000000000000000u, kExtendedMaxExponent});
    } else if (decimalExponent <= -kExponentLimit) {
        value = Extended::fromUint64(0);
    } else if (decimalExponent != 0) {
        value = scaleByPowerOfTen(value, decimalExponent);
    }
    value = Extended::fromBits(withSign(value.bits(), negative));
    return trapped::toDouble(value);
}

}  // namespace naroze
