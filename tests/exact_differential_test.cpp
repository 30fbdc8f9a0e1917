// The program's number value, fixed-point field and interpolation against the
// exact model, on seeded inputs: zero mismatches in value, failure class and text.
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "extended/float_trap.h"
#include "geometry/interpolate_corner.h"
#include "numbers/format_fixed.h"
#include "numbers/number_token.h"
#include "numbers/powers_of_ten_table.h"
#include "reference/exact_model.h"
#include "seeded_random.h"
#include "test_counts.h"

namespace naroze {
namespace {

using reference::Outcome;

// Three tests run this many cases each; the one with varying decimals runs a quarter of it.
const long kCasesPerAlgorithm = testing_support::scaledCount(1'000'000);

using Random = testing_support::SeededRandom;

// Comparing patterns instead of values tells -0.0 from 0.0 and lets a NaN equal itself. memcpy is
// the defined way to look at the bytes of a double.
std::uint64_t bits(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

double fromBits(std::uint64_t b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

// There is no default label, so that compilers can warn when a condition is added. Overflow leaves
// the switch and shares the final return, which every path needs.
Outcome outcomeOf(FloatCondition c) {
    switch (c) {
    case FloatCondition::invalidOperation: return Outcome::invalidOperation;
    case FloatCondition::divisionByZero: return Outcome::divisionByZero;
    case FloatCondition::overflow: break;
    }
    return Outcome::overflow;
}

// Doubles of every magnitude, and the values that decide rounding at the
// second and third decimal.
double randomDouble(Random& r) {
    // Cases 0 to 7 get one draw in twelve each, and the general case gets the remaining third.
    switch (r.below(12)) {
    // Includes infinities and NaNs, so callers that cannot take a NaN have to filter it.
    case 0: return fromBits(r.next());                                 // any bit pattern
    // The mask keeps the sign and the 52 fraction bits and clears the exponent; a fraction of 0
    // gives a signed zero.
    case 1: return fromBits(r.next() & 0x800FFFFFFFFFFFFFu);           // subnormal
    // Sets the largest finite exponent, so magnitudes run from 2^1023 to DBL_MAX.
    case 2: return fromBits((r.next() & 0x800FFFFFFFFFFFFFu) | 0x7FE0000000000000u);  // near DBL_MAX
    case 3: {                                                          // a tie of the second or third decimal
        const double scale = r.chance(50) ? 200.0 : 2000.0;
        // An odd number over 200 ends in a 5 at the third decimal, as 3 / 200 = 0.015; over 2000
        // the 5 is at the fourth, as 3 / 2000 = 0.0015.
        double v = (2.0 * static_cast<double>(r.below(2000000)) + 1.0) / scale;
        // Few of these ties are exact in binary, so one draw in five steps to the neighbour
        // towards 0 and one in five to the neighbour above; the rest stay.
        const std::uint64_t nudge = r.below(5);
        if (nudge == 1) v = std::nextafter(v, 0.0);
        if (nudge == 2) v = std::nextafter(v, 1e300);
        return r.chance(50) ? -v : v;
    }
    case 4: return static_cast<double>(r.below(100000000000u)) / 10000.0;  // grid coordinates, 4 decimals
    // A 53-bit integer times 2^-60 to 2^79, so the results stay below 2^132.
    case 5: return std::ldexp(static_cast<double>(r.next() >> 11), static_cast<int>(r.below(140)) - 60);  // near 2^120
    case 6: return static_cast<double>(r.below(1000000)) / 1000.0;
    // Each power of two a double can hold, from 2^-1074, the smallest subnormal, to 2^1023.
    case 7: return std::ldexp(1.0, static_cast<int>(r.below(2098)) - 1074);
    default: {
        // 9007199254740992 is 2^53, so the quotient lies in [0, 1) before it is scaled by 2^-120
        // to 2^119.
        const double v = std::ldexp(static_cast<double>(r.next() >> 11) / 9007199254740992.0,
                                    static_cast<int>(r.below(240)) - 120);
        return r.chance(50) ? -v : v;
    }
    }
}

// n may be 0, which gives an empty string, and leading zeros are kept. The callers rely on both
// for forms such as "5." and ".5".
std::string digits(Random& r, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + r.below(10));
    return s;
}

// Tokens of the number grammar, up to 64 characters, and near misses.
std::string randomToken(Random& r) {
    std::string t;
    const std::uint64_t kind = r.below(10);
    if (kind == 0) {  // characters from the grammar's alphabet in any order
        const char alphabet[] = "0123456789+-.eE,x ";
        for (std::size_t n = 1 + r.below(12); n > 0; --n) t += alphabet[r.below(sizeof alphabet - 2)];
        return t;
    }
    if (kind == 1) {  // a double written out with many digits
        char buffer[80];
        // The precision is 0 to 24, more than the 17 digits that identify a double. Infinities and
        // NaNs print as words, which serve as near misses.
        std::snprintf(buffer, sizeof buffer, r.chance(50) ? "%.*e" : "%.*g", static_cast<int>(r.below(25)),
                      randomDouble(r));
        t = buffer;
        return t.size() > 64 ? t.substr(0, 64) : t;
    }
    if (kind == 2) {  // grid coordinates
        t = std::to_string(r.below(10000000));
        t += '.';
        // Zero to four decimals; with none the token ends in its point.
        t += digits(r, r.below(5));
        return t;
    }
    if (r.chance(30)) t += r.chance(50) ? '-' : '+';
    // Up to 19 digits, or up to 39 for the upper kinds, so that some tokens hold more digits than
    // 64 bits can.
    t += digits(r, r.below(kind >= 7 ? 40 : 20));
    if (r.chance(60)) {
        t += '.';
        t += digits(r, r.below(kind >= 8 ? 40 : 10));
    }
    if (r.chance(60)) {
        t += r.chance(50) ? 'e' : 'E';
        if (r.chance(60)) t += r.chance(50) ? '-' : '+';
        long exponent;
        switch (r.below(4)) {
        case 0: exponent = static_cast<long>(r.below(5300)); break;
        case 1: exponent = 5100 + static_cast<long>(r.below(40)); break;  // around the limits
        case 2: exponent = 290 + static_cast<long>(r.below(50)); break;   // around the double range
        default: exponent = static_cast<long>(r.below(30)); break;
        }
        std::string written = std::to_string(exponent);
        // Up to 19 zeros in front, which lengthen the exponent without changing its value.
        if (r.chance(10)) written.insert(0, r.below(20), '0');  // leading zeros
        t += written;
    }
    // Console cuts its tokens at the same length. The cut may fall inside the exponent and leave
    // an "e" or a sign with nothing after it.
    if (t.size() > 64) t.resize(64);
    // Now and then one byte beside a digit or a blank, where the scans take
    // eight bytes at a time.
    if (!t.empty() && r.chance(8)) {
        // '/' and ':' stand on either side of the digits, 1F and '!' on either side of the blank,
        // and 08 and 0A on either side of the tab. The array has no terminator, so sizeof is
        // exactly its number of entries.
        const char beside[] = {'/', ':', '\x1f', '!', '\x08', '\x0a', '\x0b'};
        t[r.below(t.size())] = beside[r.below(sizeof beside)];
    }
    return t;
}

TEST(ExactReference, PowerOfTenTables) {
    auto expectNearest = [](const ExtendedBits& entry, unsigned long n) {
        const reference::ExtendedParts exact = reference::nearestPowerOfTen(n);
        EXPECT_EQ(entry.significand, exact.significand) << "10^" << n;
        EXPECT_EQ(biasedExponent(entry), exact.biasedExponent) << "10^" << n;
    };
    // The position is the exponent here, while the other two tables go in steps: index 2 stands
    // for 10^64 in the second and for 10^1024 in the third.
    for (unsigned long n = 0; n < std::size(kPowerOfTen); ++n) expectNearest(kPowerOfTen[n], n);
    for (unsigned long i = 0; i < std::size(kPowerOfTenTimes32); ++i) expectNearest(kPowerOfTenTimes32[i], 32 * i);
    for (unsigned long i = 0; i < std::size(kPowerOfTenTimes512); ++i) expectNearest(kPowerOfTenTimes512[i], 512 * i);
}

TEST(ExactReference, NumberValue) {
    // A fixed seed of its own makes each test repeat the same cases, whichever tests run beside
    // it.
    Random r{0x4E554D42u};
    long mismatches = 0, overflows = 0, invalid = 0;
    for (long i = 0; i < kCasesPerAlgorithm; ++i) {
        const std::string token = randomToken(r);
        const reference::NumberResult expected = reference::numberValue(token);
        // Starts as a plain value; only an empty result or a trap changes it. An invalid token is
        // reported by the return value, an overflow by an exception.
        Outcome got = Outcome::value;
        double value = 0;
        try {
            std::optional<double> v = numberFromToken(token);
            if (v) {
                value = *v;
            } else {
                got = Outcome::invalidToken;
            }
        } catch (const FloatTrap& trap) {
            got = outcomeOf(trap.condition);
        }
        // Adds 0 or 1. These counts never fail the test; the printed line uses them to show that
        // the cases did reach both failure classes.
        overflows += expected.outcome == Outcome::overflow;
        invalid += expected.outcome == Outcome::invalidToken;
        // The values are compared only when both sides produced one, because a failed case has no
        // meaningful value.
        const bool same = got == expected.outcome && (got != Outcome::value || bits(value) == bits(expected.value));
        // The increment runs only for a mismatch, so all of them are counted while just the first
        // ten are printed.
        if (!same && ++mismatches <= 10) {
            ADD_FAILURE() << "token \"" << token << "\": outcome " << static_cast<int>(got) << " value " << value
                          << ", expected " << static_cast<int>(expected.outcome) << " value " << expected.value;
        }
    }
    std::printf("number value: %ld tokens compared with the exact model (%ld invalid, %ld overflow), %ld mismatches\n",
                kCasesPerAlgorithm, invalid, overflows, mismatches);
    EXPECT_EQ(mismatches, 0);
}

TEST(ExactReference, FixedField) {
    Random r{0x464D5446u};
    long mismatches = 0, exponentForm = 0;
    for (long i = 0; i < kCasesPerAlgorithm; ++i) {
        const double value = randomDouble(r);
        const std::string expected = reference::formatFixed(value, 5, 2);
        const std::string got = formatFixed(value, 5, 2);
        // Counted from the model's text, so a wrong form in the tested function cannot distort the
        // number.
        exponentForm += expected.find('E') != std::string::npos;
        if (got != expected && ++mismatches <= 10) {
            // Hexadecimal output shows the exact double; a rounded decimal could hide the last bit
            // that decides the case.
            ADD_FAILURE() << "value " << std::hexfloat << value << ": \"" << got << "\", expected \"" << expected << '"';
        }
    }
    std::printf("fixed field: %ld doubles compared with the exact model (%ld in exponent form), %ld mismatches\n",
                kCasesPerAlgorithm, exponentForm, mismatches);
    EXPECT_EQ(mismatches, 0);
}

// The batch tool writes 0 to 17 decimals by the same rule.
TEST(ExactReference, FixedFieldWithAnyDecimals) {
    Random r{0x44454349u};
    long mismatches = 0;
    const long kCases = kCasesPerAlgorithm / 4;
    for (long i = 0; i < kCases; ++i) {
        const double value = randomDouble(r);
        // below(18) gives 0 to 17.
        const int decimals = static_cast<int>(r.below(18));
        const std::string expected = reference::formatFixed(value, 5, decimals);
        const std::string got = formatFixed(value, 5, decimals);
        if (got != expected && ++mismatches <= 10) {
            ADD_FAILURE() << "value " << std::hexfloat << value << " with " << decimals << " decimals: \"" << got
                          << "\", expected \"" << expected << '"';
        }
    }
    std::printf("fixed field, 0 to 17 decimals: %ld doubles compared with the exact model, %ld mismatches\n", kCases,
                mismatches);
    EXPECT_EQ(mismatches, 0);
}

// Coordinates as the grammar can give them: any double but a NaN.
double randomCoordinate(Random& r) {
    // Six draws: the default takes two of them, with values from 5500000.00 to 6499999.99.
    switch (r.below(6)) {
    case 0: return static_cast<double>(r.below(90000000000u)) / 10000.0 + 1000000.0;  // metres, 4 decimals
    // Whole numbers from -1000 to 999, a range small enough for equal coordinates and zeros to
    // turn up.
    case 1: return static_cast<double>(r.below(2000)) - 1000.0;
    case 2: {
        const double d = randomDouble(r);
        // A NaN becomes 0 here, while infinities and subnormals pass through.
        return std::isnan(d) ? 0.0 : d;
    }
    case 3: return r.chance(50) ? std::numeric_limits<double>::infinity() : 0.0;
    default: return static_cast<double>(r.below(100000000u)) / 100.0 + 5500000.0;
    }
}

TEST(ExactReference, InterpolateCorner) {
    Random r{0x494E5450u};
    long mismatches = 0, failures = 0;
    for (long i = 0; i < kCasesPerAlgorithm; ++i) {
        // Each initialiser is complete before the next begins, so the draws have a fixed order. As
        // arguments of one call their order would be up to the compiler, and the same seed could
        // give other lines.
        const double xA = randomCoordinate(r), yA = randomCoordinate(r);
        double xB = randomCoordinate(r), yB = randomCoordinate(r);
        // Equal x or equal y coordinates make a difference of 0, the source of divisions by zero;
        // with both, A and B coincide.
        if (r.chance(3)) xB = xA;  // degenerate lines
        if (r.chance(3)) yB = yA;
        // The answer line is passed on as typed, blanks included, so a lower-case letter or a
        // trailing blank can occur and must be treated as the model treats it.
        const char* answers[] = {"X", "Y", "x", "X "};
        const char* answer = answers[r.below(4)];
        double known = randomCoordinate(r);
        if (r.chance(20)) known = (xA + xB) / 2;  // between A and B
        const reference::CornerResult expected = reference::interpolateCorner(xA, yA, xB, yB, answer, known);
        Outcome got = Outcome::value;
        // Stays at (0, 0) when a trap is raised, so the failure message below prints defined
        // numbers.
        Point p{0, 0};
        try {
            p = naroze::interpolateCorner(xA, yA, xB, yB, answer, known);
        } catch (const FloatTrap& trap) {
            got = outcomeOf(trap.condition);
        }
        failures += expected.outcome != Outcome::value;
        // Both coordinates must agree to the bit, including the one that was given as known.
        const bool same = got == expected.outcome &&
                          (got != Outcome::value || (bits(p.x) == bits(expected.x) && bits(p.y) == bits(expected.y)));
        if (!same && ++mismatches <= 10) {
            ADD_FAILURE() << std::hexfloat << "A(" << xA << ", " << yA << ") B(" << xB << ", " << yB << ") " << answer
                          << " " << known << ": outcome " << static_cast<int>(got) << " (" << p.x << ", " << p.y
                          << "), expected " << static_cast<int>(expected.outcome) << " (" << expected.x << ", "
                          << expected.y << ")";
        }
    }
    std::printf("interpolation: %ld lines compared with the exact model (%ld failures), %ld mismatches\n",
                kCasesPerAlgorithm, failures, mismatches);
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace naroze
