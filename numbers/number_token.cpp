#include "numbers/number_token.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "extended/float_trap.h"
#include "numbers/powers_of_ten_table.h"
#include "numbers/rounded_scaling.h"
#include "numbers/short_number.h"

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

using short_number::kTenToThe;
using short_number::scaledOnce;

// Up to eight characters from `p` as one word, the first in the lowest byte; the
// bytes past `end` are zero. Nothing outside the token is read.
[[gnu::always_inline]] inline bool loadEight(const char* p, const char* end, const char* begin, std::uint64_t& word) {
    if (end - p >= 8) {
        std::memcpy(&word, p, 8);
        return true;
    }
    if (p == end || end - begin < 8) return false;
    std::memcpy(&word, end - 8, 8);  // ends where the token ends; the bytes before p shifted out
    word >>= 8 * (8 - (end - p));
    return true;
}

// The run of digits from `p` on, gathered into `exact` as value * 10 + digit
// (wrapping once the budget of 19 digits is spent; the caller gathers again
// then), eight at a time where the token holds eight more bytes.
[[gnu::always_inline]] inline const char* gatherDigits(const char* p, const char* end, const char* begin,
                                                       std::uint64_t& exact, int& budget) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t word;
        while (loadEight(p, end, begin, word)) {
            const std::uint64_t values = word - 0x3030303030303030u;  // a digit's byte is now 0 to 9
            // Bytes that are no digit: 10 or more. Borrows and carries run only into
            // the bytes after the first such byte, which are not looked at.
            const std::uint64_t noDigit = ((values + 0x7676767676767676u) | values) & 0x8080808080808080u;
            const int count = noDigit == 0 ? 8 : std::countr_zero(noDigit) / 8;
            if (count == 0) return p;
            // The run in the highest bytes, zeros before it: eight digits with leading zeros.
            std::uint64_t v = values << (8 * (8 - count));
            v = v * 10 + (v >> 8);
            v = (((v & 0x000000FF000000FFu) * 0x000F424000000064u) +
                 (((v >> 16) & 0x000000FF000000FFu) * 0x0000271000000001u)) >> 32;
            exact = exact * kTenToThe[count] + (v & 0xFFFFFFFFu);
            budget -= count;
            p += count;
            if (count < 8) return p;
        }
    }
    for (unsigned d; p != end && (d = static_cast<unsigned>(*p - '0')) <= 9; ++p, --budget) exact = exact * 10 + d;
    return p;
}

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

// Below 2^64 scaled by at most 10^31 in one step: nothing can trap, and the
// double range is far away.
double number_token_detail::scaledByExtended(std::uint64_t digits, int decimalExponent) {
    Extended value = Extended::fromUint64(digits);
    if (decimalExponent > 0) value = value * Extended::fromBits(kPowerOfTen[decimalExponent]);
    if (decimalExponent < 0) value = value / Extended::fromBits(kPowerOfTen[-decimalExponent]);
    return value.toDouble();
}

// The two roundings in integers, for non-zero digits.
static double scaledByRoundings(std::uint64_t digits, int decimalExponent) {
    const Rounded64 value = decimalExponent >= 0
                                ? roundedProduct(digits, kPowerOfFive.value[decimalExponent], decimalExponent)
                                : roundedQuotientByPowerOfFive(digits, -decimalExponent, decimalExponent);
    return roundedToDouble(value);
}

double number_token_detail::scaledByIntegers(std::uint64_t digits, int decimalExponent) {
    double once;
    return scaledOnce(digits, decimalExponent, once) ? once : scaledByRoundings(digits, decimalExponent);
}

// Every token that the short reading leaves: the whole grammar, from the first
// character after the sign.
static bool numberByGrammar(const char* const tokenBegin, const char* p, const char* const end,
                                              bool negative, double& result) {
    // The digits are gathered as they are scanned while they are at most 19,
    // which always stay below 2^64; past that they are gathered again, checked.
    std::uint64_t exact = 0;
    int budget = 19;
    const char* const integerBegin = p;
    p = gatherDigits(p, end, tokenBegin, exact, budget);
    const char* const integerEnd = p;
    const char* fractionBegin = p;
    if (p != end && *p == '.') {
        fractionBegin = ++p;
        p = gatherDigits(p, end, tokenBegin, exact, budget);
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
    } else if (!beyondExact && decimalExponent >= -kLargestExactPowerOfFive &&
               decimalExponent <= kLargestExactPowerOfFive) {
        const double magnitude = number_token_detail::scaledByIntegers(exact, decimalExponent);
        result = negative ? -magnitude : magnitude;
        return true;
    } else if (!beyondExact && decimalExponent > -32 && decimalExponent < 32) {
        const double magnitude = number_token_detail::scaledByExtended(exact, decimalExponent);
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

bool numberFromToken(std::string_view token, double& result) {
    const char* p = token.data();
    const char* const end = p + token.size();
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end) return false;
    std::uint64_t digits;
    int exponent;
    if (short_number::shortDecimal(p, static_cast<std::size_t>(end - p), digits, exponent)) {
        // The exponent is from -15 to 0, where the integer route is exact; a
        // zero scaled by any power stays zero.
        const double magnitude = digits == 0 ? 0.0 : number_token_detail::scaledByIntegers(digits, exponent);
        result = negative ? -magnitude : magnitude;
        return true;
    }
    return numberByGrammar(token.data(), p, end, negative, result);
}

}  // namespace naroze
