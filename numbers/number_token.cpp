#include "numbers/number_token.h"

#include <cstdint>

#include "extended/float_trap.h"
#include "numbers/powers_of_ten_table.h"

namespace naroze {
namespace {

// Decimal exponents at or beyond these limits give infinity and zero.
constexpr int kExponentLimit = 5120;
// Saturates a written exponent far beyond the limits, whatever its length.
constexpr int kExponentSaturation = 100000;

// While value * 10 + digit stays below 2^64, the extended accumulation is exact
// and a 64-bit integer gives the same bits.
constexpr std::uint64_t kLargestExactBeforeDigit = (UINT64_MAX - 9) / 10;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digits as one integer, value * 10 + digit, each of the two operations
// rounded to nearest in extended precision. Only reached for digit strings whose
// value passes 2^64; the exact prefix is taken over as it is.
[[gnu::noinline]] Extended accumulateBeyondExact(std::uint64_t exactPrefix, const char* digits, const char* end) {
    const Extended ten = Extended::fromUint64(10);
    Extended value = Extended::fromUint64(exactPrefix);
    for (; digits != end; ++digits) {
        if (*digits == '.') continue;
        value = value * ten + Extended::fromUint64(static_cast<unsigned>(*digits - '0'));
    }
    return value;
}

// Three steps: 10^(a mod 32), 10^(32 ((a div 32) mod 16)), 10^(512 (a div 512)),
// each the extended value nearest to the exact power. A step by 10^0 is left out,
// as it changes nothing.
Extended scaleByPowerOfTen(Extended value, int decimalExponent) {
    const int a = decimalExponent < 0 ? -decimalExponent : decimalExponent;
    auto step = [&](const ExtendedBits& power) {
        const Extended p = Extended::fromBits(power);
        value = decimalExponent > 0 ? trapped::multiply(value, p) : trapped::divide(value, p);
    };
    if (a % 32 != 0) step(kPowerOfTen[a % 32]);
    if ((a / 32) % 16 != 0) step(kPowerOfTenTimes32[(a / 32) % 16]);
    if (a / 512 != 0) step(kPowerOfTenTimes512[a / 512]);
    return value;
}

}  // namespace

bool numberFromToken(std::string_view token, double& result) {
    const char* p = token.data();
    const char* const end = p + token.size();
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end) return false;

    // The digits are gathered as they are scanned while they are at most 19,
    // which always stay below 2^64; past that they are gathered again, checked.
    std::uint64_t exact = 0;
    int budget = 19;
    const char* const integerBegin = p;
    for (unsigned d; p != end && (d = static_cast<unsigned>(*p - '0')) <= 9; ++p, --budget) exact = exact * 10 + d;
    const char* const integerEnd = p;
    const char* fractionBegin = p;
    if (p != end && *p == '.') {
        fractionBegin = ++p;
        for (unsigned d; p != end && (d = static_cast<unsigned>(*p - '0')) <= 9; ++p, --budget) exact = exact * 10 + d;
    }
    const int fractionDigits = static_cast<int>(p - fractionBegin);
    const char* const digitsEnd = p;
    int writtenExponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p != end && (*p == '+' || *p == '-')) {
            negativeExponent = *p == '-';
            ++p;
        }
        if (p == end || !isDigit(*p)) return false;
        for (; p != end && isDigit(*p); ++p) {
            if (writtenExponent < kExponentSaturation) writtenExponent = writtenExponent * 10 + (*p - '0');
        }
        if (negativeExponent) writtenExponent = -writtenExponent;
    }
    if (p != end) return false;

    const char* beyondExact = nullptr;  // the first digit that would pass 2^64
    if (budget < 0) {
        exact = 0;
        for (const char* d = integerBegin; d != digitsEnd && !beyondExact; ++d) {
            if (d == integerEnd) continue;  // the point
            if (exact > kLargestExactBeforeDigit) {
                beyondExact = d;
            } else {
                exact = exact * 10 + static_cast<unsigned>(*d - '0');
            }
        }
    }

    const int decimalExponent = writtenExponent - fractionDigits;
    Extended value;
    if (decimalExponent >= kExponentLimit) {
        value = Extended::fromBits({0x8000000000000000u, kExtendedMaxExponent});
    } else if (decimalExponent <= -kExponentLimit || (exact == 0 && !beyondExact)) {
        value = Extended::fromUint64(0);  // a zero scaled by any power within the limits stays zero
    } else if (!beyondExact && decimalExponent > -32 && decimalExponent < 32) {
        // Below 2^64 scaled by at most 10^31 in one step: nothing can trap, and
        // the double range is far away.
        value = Extended::fromUint64(exact);
        if (decimalExponent > 0) value = value * Extended::fromBits(kPowerOfTen[decimalExponent]);
        if (decimalExponent < 0) value = value / Extended::fromBits(kPowerOfTen[-decimalExponent]);
        const double magnitude = value.toDouble();
        result = negative ? -magnitude : magnitude;
        return true;
    } else {
        value = beyondExact ? accumulateBeyondExact(exact, beyondExact, digitsEnd) : Extended::fromUint64(exact);
        value = scaleByPowerOfTen(value, decimalExponent);
    }
    value = Extended::fromBits(withSign(value.bits(), negative));
    result = trapped::toDouble(value);
    return true;
}

}  // namespace naroze
