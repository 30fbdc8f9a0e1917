#include "numbers/wide_product.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "seeded_random.h"

namespace naroze {
namespace {

TEST(WideProduct, ComparesProductsBeyondSixtyFourBits) {
    constexpr std::int64_t big = (std::int64_t{1} << 54) - 1;
    struct Case {
        std::int64_t a, b, c, d;
        int sign;
    };
    const Case cases[] = {
        {big, big, big, big, 0},
        {big, big, big, big - 1, 1},
        {big - 1, big, big, big, -1},
        {-big, big, big, -big, 0},
        {-big, big, -big, big - 1, -1},  // both negative: the larger magnitude is the smaller
        {0, big, -1, 1, 1},
        {0, big, 0, -big, 0},
        {-1, -1, 0, 5, 1},
        {big, 3, 3 * big, 1, 0},
        {(std::int64_t{1} << 32) + 1, (std::int64_t{1} << 32) - 1, std::int64_t{1} << 32, std::int64_t{1} << 32, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareProducts(c.a, c.b, c.c, c.d), c.sign) << c.a << " " << c.b << " " << c.c << " " << c.d;
        EXPECT_EQ(wide_detail::comparePortable(c.a, c.b, c.c, c.d), c.sign) << c.a << " " << c.b;
    }
}

// The 32-bit builds have only the portable form; where there is a 128-bit one,
// the two must agree. (Without one, the test is left out rather than skipped:
// 32-bit Wine under qemu ends a run at the test after a skipped one.)
#if defined(__SIZEOF_INT128__)
TEST(WideProduct, PortableFormAgreesOnSeededOperands) {
    testing_support::SeededRandom r{11};
    auto operand = [&] {
        const std::int64_t v = static_cast<std::int64_t>(r.next() >> (10 + r.below(50)));
        return r.chance(50) ? -v : v;
    };
    for (int i = 0; i < 1000000; ++i) {
        const std::int64_t a = operand(), b = operand(), c = r.chance(10) ? a : operand(), d = r.chance(10) ? b : operand();
        __extension__ const __int128 p = static_cast<__int128>(a) * b, q = static_cast<__int128>(c) * d;
        ASSERT_EQ(wide_detail::comparePortable(a, b, c, d), (p > q) - (p < q)) << a << " " << b << " " << c << " " << d;
    }
}

TEST(WideProduct, PortableDivisionAgreesOnSeededOperands) {
    testing_support::SeededRandom r{12};
    for (int i = 0; i < 1000000; ++i) {
        const std::uint64_t divisor = (r.next() >> r.below(64)) | 1;
        const std::uint64_t high = r.below(divisor), low = r.chance(10) ? 0 : r.next();
        __extension__ const unsigned __int128 n = (static_cast<unsigned __int128>(high) << 64) | low;
        const wide_detail::WideQuotient q = wide_detail::dividePortable(high, low, divisor);
        ASSERT_EQ(q.quotient, static_cast<std::uint64_t>(n / divisor)) << high << " " << low << " " << divisor;
        ASSERT_EQ(q.remainder, static_cast<std::uint64_t>(n % divisor)) << high << " " << low << " " << divisor;
        const wide_detail::WideQuotient byBuild = divideWide(high, low, divisor);
        ASSERT_EQ(byBuild.quotient, q.quotient);
        ASSERT_EQ(byBuild.remainder, q.remainder);
    }
}
#endif

}  // namespace
}  // namespace naroze
