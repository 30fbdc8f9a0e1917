// The wide integers of the areas against GMP: products over the limbs in use
// (signs, carries, values at the bounds, the wrap modulo the width), the long
// division by every size of divisor, and the digits of printed areas.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gmpxx.h>
#include <gtest/gtest.h>

#include "seeded_random.h"
#include "sheets/area_rounding.h"
#include "sheets/wide_integer.h"

namespace naroze {
namespace {

using sheets::WideInteger;
using testing_support::SeededRandom;

mpz_class powerOfTwo(int bits) {
    mpz_class r = 1;
    r <<= static_cast<mp_bitcnt_t>(bits);
    return r;
}

// The value v modulo 2^(32·N), as the signed value in [-2^(32N-1), 2^(32N-1)).
template <int N>
mpz_class wrapped(const mpz_class& v) {
    mpz_class r;
    mpz_fdiv_r_2exp(r.get_mpz_t(), v.get_mpz_t(), 32 * N);
    if (r >= powerOfTwo(32 * N - 1)) r -= powerOfTwo(32 * N);
    return r;
}

template <int N>
mpz_class mpzOf(const WideInteger<N>& v) {
    mpz_class r = 0;
    for (int i = N; i-- > 0;) {
        r <<= 32;
        r += static_cast<unsigned long>(v.limb[static_cast<std::size_t>(i)]);
    }
    return wrapped<N>(r);
}

template <int N>
WideInteger<N> wideOf(const mpz_class& v) {
    mpz_class m;
    mpz_fdiv_r_2exp(m.get_mpz_t(), v.get_mpz_t(), 32 * N);
    WideInteger<N> r;
    for (int i = 0; i < N; ++i) {
        mpz_class low;
        mpz_fdiv_r_2exp(low.get_mpz_t(), m.get_mpz_t(), 32);
        r.limb[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(low.get_ui());
        m >>= 32;
    }
    return r;
}

// An operand of N limbs: mostly of a random number of bits and sign, now and
// then a run of all-ones limbs (long carries), a power of two or one less, or
// the extremes of the width.
template <int N>
mpz_class operand(SeededRandom& random) {
    const int bits = static_cast<int>(random.below(32 * N));
    mpz_class v;
    switch (random.below(8)) {
        case 0: v = powerOfTwo(bits) - 1; break;
        case 1: v = powerOfTwo(bits); break;
        case 2: v = powerOfTwo(32 * N - 1); break;  // the most negative value, once wrapped
        case 3: v = powerOfTwo(32 * N - 1) - 1; break;
        default:
            v = 0;
            for (int i = 0; i < 32 * N; i += 32) {
                v <<= 32;
                v += static_cast<unsigned long>(random.next() & 0xFFFFFFFFu);
            }
            mpz_fdiv_r_2exp(v.get_mpz_t(), v.get_mpz_t(), static_cast<mp_bitcnt_t>(bits));
    }
    return wrapped<N>(random.chance(50) ? mpz_class(-v) : v);
}

template <int R, int M, int K>
void checkProducts(SeededRandom& random, int count) {
    const std::vector<mpz_class> edges = {0, 1, -1, powerOfTwo(32) - 1, -powerOfTwo(32), powerOfTwo(32 * M - 1) - 1,
                                          -powerOfTwo(32 * M - 1)};
    auto check = [](const mpz_class& a, const mpz_class& b) {
        const WideInteger<M> x = wideOf<M>(a);
        const WideInteger<K> y = wideOf<K>(b);
        const mpz_class exact = mpzOf(x) * mpzOf(y);
        ASSERT_EQ(mpzOf(sheets::productOf<R>(x, y)), wrapped<R>(exact))
            << R << " limbs of " << a.get_str(16) << " × " << b.get_str(16);
    };
    for (const mpz_class& a : edges) {
        for (const mpz_class& b : edges) check(wrapped<M>(a), wrapped<K>(b));
    }
    for (int i = 0; i < count; ++i) check(operand<M>(random), operand<K>(random));
}

TEST(WideInteger, ProductsAreGmpsModuloTheWidth) {
    SeededRandom random{384};
    checkProducts<12, 12, 12>(random, 20000);  // the areas' type, wrapping where the product does not fit
    checkProducts<12, 12, 2>(random, 20000);   // an area times a power of ten
    checkProducts<12, 4, 2>(random, 20000);    // a numerator times a denominator
    checkProducts<9, 4, 4>(random, 20000);     // the cross products of fixed coordinates
    checkProducts<4, 4, 4>(random, 20000);     // the crossings' numerators
    checkProducts<8, 4, 4>(random, 20000);     // every product of two 128-bit values, exact
    checkProducts<3, 4, 4>(random, 20000);     // the result narrower than the operands
}

TEST(WideInteger, ProductsAtTheAreasBounds) {
    // Fixed coordinates below 2^118 and their differences below 2^119; the
    // numerators of crossings below 2^111 times denominators below 2^54.
    const mpz_class coordinate = powerOfTwo(118) - 1, difference = powerOfTwo(119) - 1;
    const mpz_class numerator = powerOfTwo(111) - 1, den = powerOfTwo(54) - 1;
    struct Case {
        mpz_class a, b;
    };
    const Case cases[] = {{coordinate, difference},  {-coordinate, difference}, {coordinate, -difference},
                          {-coordinate, -difference}, {numerator, den},          {-numerator, den}};
    for (const Case& c : cases) {
        EXPECT_EQ(mpzOf(sheets::productOf<9>(wideOf<4>(c.a), wideOf<4>(c.b))), c.a * c.b) << c.a << " " << c.b;
        EXPECT_EQ(mpzOf(wideOf<12>(c.a) * wideOf<12>(c.b)), c.a * c.b) << c.a << " " << c.b;
    }
}

TEST(WideInteger, ProductOf64IsTheExactProduct) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    std::vector<std::int64_t> values = {0,           1,
                                        -1,          lowest,
                                        highest,     std::int64_t{1} << 32,
                                        (std::int64_t{1} << 32) - 1, -(std::int64_t{1} << 32),
                                        (std::int64_t{1} << 54) - 1, -(std::int64_t{1} << 55) + 1};
    SeededRandom random{64};
    for (int i = 0; i < 2000; ++i) {
        const std::int64_t v = static_cast<std::int64_t>(random.next() >> random.below(64));
        values.push_back(random.chance(50) ? v : -v);
    }
    for (const std::int64_t a : values) {
        for (const std::int64_t b : {values[static_cast<std::size_t>(random.below(values.size()))], lowest, highest,
                                     std::int64_t{-1}, std::int64_t{0}}) {
            const mpz_class exact = mpz_class(std::to_string(a)) * mpz_class(std::to_string(b));
            ASSERT_EQ(mpzOf(sheets::productOf64(a, b)), exact) << a << " × " << b;
        }
    }
}

TEST(WideInteger, DividedMagnitudeIsGmpsQuotientAndRemainder) {
    SeededRandom random{55};
    std::vector<std::uint64_t> divisors = {1,
                                           2,
                                           10,
                                           1'000'000'000,
                                           (std::uint64_t{1} << 32) - 1,
                                           std::uint64_t{1} << 32,
                                           (std::uint64_t{1} << 32) + 1,
                                           (std::uint64_t{1} << 48) - 1,
                                           std::uint64_t{1} << 48,
                                           (std::uint64_t{1} << 54) + 12345,
                                           (std::uint64_t{1} << 56) - 1};
    for (int bits = 1; bits <= 56; ++bits) {
        for (int k = 0; k < 20; ++k) {
            divisors.push_back((random.next() >> (64 - bits)) | (std::uint64_t{1} << (bits - 1)));
        }
    }
    for (const std::uint64_t divisor : divisors) {
        const mpz_class d(std::to_string(divisor));
        for (int k = 0; k < 40; ++k) {
            const mpz_class v = operand<12>(random);
            std::uint64_t remainder = 0;
            const WideInteger<12> q = wideOf<12>(v).dividedMagnitude(divisor, remainder);
            const mpz_class magnitude = abs(v);  // 2^383 for the most negative value
            ASSERT_EQ(q.limb, wideOf<12>(magnitude / d).limb) << v << " / " << divisor;
            ASSERT_EQ(std::to_string(remainder), mpz_class(magnitude % d).get_str()) << v << " / " << divisor;
        }
    }
}

// The digits GMP gives the value in units of 10^-decimals, with the point.
std::string gmpAreaText(const mpz_class& units, int decimals) {
    const std::string digits = mpz_class(abs(units)).get_str();
    const std::size_t places = static_cast<std::size_t>(decimals);
    const std::string padded = std::string(digits.size() <= places ? places + 1 - digits.size() : 0, '0') + digits;
    std::string text = units < 0 ? "-" : "";
    text.append(padded, 0, padded.size() - places);
    if (decimals > 0) text.append(1, '.').append(padded, padded.size() - places, places);
    return text;
}

TEST(WideInteger, AreaTextIsTheDigitsAtEveryNumberOfDecimals) {
    SeededRandom random{17};
    std::vector<mpz_class> values = {0,
                                     1,
                                     -1,
                                     5,
                                     -5,
                                     999'999'999,
                                     1'000'000'000,
                                     -1'000'000'000,
                                     mpz_class("123456789012345678"),
                                     mpz_class("-100000000000000000"),
                                     powerOfTwo(382) + 1,
                                     powerOfTwo(383) - 1,
                                     -powerOfTwo(383)};
    for (int i = 0; i < 500; ++i) values.push_back(operand<12>(random));
    for (int decimals = 0; decimals <= 17; ++decimals) {
        for (const mpz_class& v : values) {
            ASSERT_EQ(sheets::areaText(wideOf<12>(v), decimals), gmpAreaText(v, decimals)) << v << " " << decimals;
        }
    }
}

TEST(WideInteger, ApportionmentGivesAUnitToEveryPartWhereTheTotalNeedsAll) {
    // Three parts of 0.009 m² each at 2 decimals: 0.027 m² rounds to 0.03, the
    // parts' floors to 0.00: each takes a unit, and each lies within one of its area.
    const mpz_class unit = powerOfTwo(sheets::kTwiceAreaShift + 1);
    const mpz_class twice = unit * 9 / 1000;
    const std::vector<sheets::AreaInteger> parts(3, wideOf<12>(twice));
    const sheets::PrintedArea total = sheets::roundedArea(wideOf<12>(3 * twice), 2);
    ASSERT_EQ(mpzOf(total), 3);
    for (const sheets::PrintedArea& a : sheets::apportionedAreas(parts, total, 2)) {
        const mpq_class exact(twice * 100, unit);
        EXPECT_EQ(mpzOf(a), 1);
        EXPECT_LT(abs(mpq_class(mpzOf(a)) - exact), 1);
    }
}

}  // namespace
}  // namespace naroze
