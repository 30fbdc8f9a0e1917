// The software extended type against the x87 unit, on seeded operands built the
// way floating-point test generators build them: boundary exponents crossed with
// significand patterns, plus random ones. Where there is no x87 unit the same
// operations run and their digest is printed, for comparison with the x86 run.
#include "extended/soft_extended.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "seeded_random.h"
#include "test_counts.h"

#if NAROZE_TEST_HAS_X87
#include <cfenv>
#endif

namespace naroze {
namespace {

constexpr unsigned kInvalid = 1, kDivideByZero = 2, kOverflow = 4;

using SplitMix64 = testing_support::SeededRandom;

const std::vector<int> kBoundaryExponents = {
    0, 1, 2, 3, 62, 63, 64, 65, 127, 128,
    kExtendedBias - 1200, kExtendedBias - 1075, kExtendedBias - 1074, kExtendedBias - 1073,
    kExtendedBias - 1023, kExtendedBias - 1022, kExtendedBias - 1021, kExtendedBias - 64, kExtendedBias - 2,
    kExtendedBias - 1, kExtendedBias, kExtendedBias + 1, kExtendedBias + 2, kExtendedBias + 52,
    kExtendedBias + 53, kExtendedBias + 63, kExtendedBias + 64, kExtendedBias + 1022, kExtendedBias + 1023,
    kExtendedBias + 1024, 0x7FFD - 64, 0x7FFC, 0x7FFD, 0x7FFE};

std::uint64_t significandPattern(SplitMix64& random) {
    const std::uint64_t top = 0x8000000000000000u;
    switch (random.next() % 10) {
    case 0: return top;                                              // a single bit
    case 1: return top | (std::uint64_t{1} << (random.next() % 63));  // two bits
    case 2: return ~std::uint64_t{0};                                 // all ones
    case 3: return ~std::uint64_t{0} << (random.next() % 64);         // a run of ones from the top
    case 4: return top | (~std::uint64_t{0} >> (1 + random.next() % 63));  // top bit and a run below
    case 5: return top | 0x400u;                                      // halfway for a double
    case 6: return top | 0x3FFu | (random.next() & 0x7FFFFFFFFFFFF800u);  // just below a double tie
    case 7: return top | 1u;                                          // just above a power of two
    default: return top | random.next();                              // random
    }
}

ExtendedBits operand(SplitMix64& random) {
    const std::uint64_t choice = random.next() % 100;
    const bool sign = (random.next() & 1) != 0;
    const std::uint16_t signMask = sign ? 0x8000 : 0;
    if (choice < 3) return {0, signMask};                                             // zeros
    if (choice < 5) return {0x8000000000000000u, static_cast<std::uint16_t>(signMask | 0x7FFF)};  // infinities
    int exponent;
    if (choice < 60) {
        exponent = kBoundaryExponents[random.next() % kBoundaryExponents.size()];
    } else {
        exponent = 1 + static_cast<int>(random.next() % 0x7FFE);
    }
    // Close to another boundary exponent now and then, so that sums cancel and quotients tie.
    if (choice % 7 == 0 && exponent > 3 && exponent < 0x7FFB) exponent += static_cast<int>(random.next() % 7) - 3;
    std::uint64_t significand = significandPattern(random);
    if (exponent == 0) significand >>= 1 + random.next() % 63;  // subnormal
    return {significand, static_cast<std::uint16_t>(signMask | exponent)};
}

double doubleOperand(SplitMix64& random) {
    std::uint64_t raw = random.next();
    if (random.next() % 4 == 0) raw &= 0x800FFFFFFFFFFFFFu;  // subnormal doubles
    double d;
    std::memcpy(&d, &raw, sizeof d);
    if (d != d) d = 0.0;  // no NaN operands: the program never meets one
    return d;
}

// The conditions the program traps, decided as the program decides them.
unsigned conditionsOf(ExtendedBits a, ExtendedBits b, ExtendedBits r, bool divide) {
    unsigned flags = 0;
    if (isNaN(r) && !isNaN(a) && !isNaN(b)) flags |= kInvalid;
    if (divide && isZero(b) && isFinite(a) && !isZero(a)) {
        flags |= kDivideByZero;
    } else if (isInfinite(r) && isFinite(a) && isFinite(b)) {
        flags |= kOverflow;
    }
    return flags;
}

struct Digest {
    std::uint64_t value = 0xCBF29CE484222325u;
    void add(std::uint64_t word) {
        for (int i = 0; i < 8; ++i) {
            value ^= (word >> (8 * i)) & 0xFF;
            value *= 0x100000001B3u;
        }
    }
    void add(ExtendedBits b, unsigned flags) {
        add(b.significand);
        add((std::uint64_t{b.signExponent} << 8) | flags);
    }
};

#if NAROZE_TEST_HAS_X87
long double toLongDouble(ExtendedBits b) {
    long double v = 0;
    std::memcpy(&v, &b.significand, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&v) + 8, &b.signExponent, 2);
    return v;
}

ExtendedBits fromLongDouble(long double v) {
    ExtendedBits b{};
    std::memcpy(&b.significand, &v, 8);
    std::memcpy(&b.signExponent, reinterpret_cast<unsigned char*>(&v) + 8, 2);
    return b;
}

struct HardwareResult {
    ExtendedBits bits;
    unsigned flags;
};

unsigned hardwareFlags() {
    const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    return ((raised & FE_INVALID) ? kInvalid : 0) | ((raised & FE_DIVBYZERO) ? kDivideByZero : 0) |
           ((raised & FE_OVERFLOW) ? kOverflow : 0);
}

// Each operation reads and writes volatile memory between the flag calls, so it
// cannot be folded or moved across them.
HardwareResult hardware(int op, ExtendedBits a, ExtendedBits b) {
    volatile long double x = toLongDouble(a), y = toLongDouble(b);
    volatile long double r;
    std::feclearexcept(FE_ALL_EXCEPT);
    switch (op) {
    case 0: r = x + y; break;
    case 1: r = x - y; break;
    case 2: r = x * y; break;
    default: r = x / y; break;
    }
    const unsigned flags = hardwareFlags();
    return {fromLongDouble(r), flags};
}
#endif

ExtendedBits soft(int op, ExtendedBits a, ExtendedBits b) {
    switch (op) {
    case 0: return softAdd(a, b);
    case 1: return softSubtract(a, b);
    case 2: return softMultiply(a, b);
    default: return softDivide(a, b);
    }
}

std::uint64_t doubleBits(double d) {
    std::uint64_t raw;
    std::memcpy(&raw, &d, sizeof raw);
    return raw;
}

constexpr std::uint64_t kSeed = 20261215;
constexpr long kFullOperations = 10'000'000;
// What the x87 unit gives for these operations, as a digest: x86 builds check
// every operation against the unit itself, other processors check this.
constexpr std::uint64_t kX87Digest = 0x0F0E81CA495D937Au;

TEST(SoftExtended, MatchesTheX87UnitOnSeededOperations) {
#if NAROZE_TEST_HAS_X87
    const unsigned short controlWord = 0x137F;  // 64-bit significand, to nearest, all masked
    __asm__ volatile("fldcw %0" : : "m"(controlWord));
#endif
    const long kOperations = testing_support::scaledCount(kFullOperations);
    SplitMix64 random{kSeed};
    Digest digest;
    long mismatches = 0, compared = 0;
    long counts[7] = {};
    for (long i = 0; i < kOperations; ++i) {
        const int op = static_cast<int>(random.next() % 7);
        ++counts[op];
        if (op < 4) {
            const ExtendedBits a = operand(random);
            ExtendedBits b = operand(random);
            if (random.next() % 8 == 0) b = {a.significand, static_cast<std::uint16_t>(a.signExponent ^ (random.next() & 0x8000))};
            const ExtendedBits r = soft(op, a, b);
            const unsigned flags = conditionsOf(a, b, r, op == 3);
            digest.add(r, flags);
#if NAROZE_TEST_HAS_X87
            const HardwareResult h = hardware(op, a, b);
            ++compared;
            if (!(h.bits == r) || h.flags != flags) {
                if (++mismatches <= 10) {
                    ADD_FAILURE() << "op " << op << std::hex << " a " << a.signExponent << ":" << a.significand
                                  << " b " << b.signExponent << ":" << b.significand << " soft " << r.signExponent
                                  << ":" << r.significand << " flags " << flags << " x87 " << h.bits.signExponent
                                  << ":" << h.bits.significand << " flags " << h.flags;
                }
            }
#endif
        } else if (op == 4) {
            const ExtendedBits a = operand(random);
            const double d = softToDouble(a);
            digest.add(doubleBits(d));
#if NAROZE_TEST_HAS_X87
            volatile long double x = toLongDouble(a);
            volatile double hd = static_cast<double>(x);
            ++compared;
            if (doubleBits(hd) != doubleBits(d) && ++mismatches <= 10) {
                ADD_FAILURE() << "to double " << std::hex << a.signExponent << ":" << a.significand;
            }
#endif
        } else if (op == 5) {
            const double d = doubleOperand(random);
            const ExtendedBits r = softFromDouble(d);
            digest.add(r, 0);
#if NAROZE_TEST_HAS_X87
            volatile double hd = d;
            ++compared;
            if (!(fromLongDouble(static_cast<long double>(hd)) == r) && ++mismatches <= 10) {
                ADD_FAILURE() << "from double " << d;
            }
#endif
        } else {
            const std::uint64_t n = random.next() >> (random.next() % 64);
            const ExtendedBits r = softFromUint64(n);
            digest.add(r, 0);
#if NAROZE_TEST_HAS_X87
            volatile std::uint64_t hn = n;
            ++compared;
            if (!(fromLongDouble(static_cast<long double>(hn)) == r) && ++mismatches <= 10) {
                ADD_FAILURE() << "from integer " << n;
            }
#endif
        }
    }
    std::printf("soft extended: %ld operations (add %ld, subtract %ld, multiply %ld, divide %ld, to double %ld, "
                "from double %ld, from integer %ld), %ld compared with the x87 unit, %ld mismatches\n",
                kOperations, counts[0], counts[1], counts[2], counts[3], counts[4], counts[5], counts[6], compared,
                mismatches);
    std::printf("soft extended digest: %016" PRIX64 "\n", digest.value);
    EXPECT_EQ(mismatches, 0);
    // The digest is of the full count; a share of it is checked against the unit alone.
    if (kOperations == kFullOperations) {
        EXPECT_EQ(digest.value, kX87Digest);
    }
}

}  // namespace
}  // namespace naroze
