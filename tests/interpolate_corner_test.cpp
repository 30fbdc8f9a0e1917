#include "geometry/interpolate_corner.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "extended/float_trap.h"

namespace naroze {
namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kMax = std::numeric_limits<double>::max();

struct CornerCase {
    double xA, yA, xB, yB;
    std::string answer;
    double known;
    double x, y;
};

void PrintTo(const CornerCase& c, std::ostream* os) {
    *os << "A(" << c.xA << "," << c.yA << ") B(" << c.xB << "," << c.yB << ") " << c.answer << "=" << c.known;
}

class Corner : public testing::TestWithParam<CornerCase> {};

TEST_P(Corner, IsThePointOfTheLine) {
    const CornerCase& c = GetParam();
    const Point p = interpolateCorner(c.xA, c.yA, c.xB, c.yB, c.answer, c.known);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(std::signbit(p.x), std::signbit(c.x));
    EXPECT_EQ(std::signbit(p.y), std::signbit(c.y));
}

INSTANTIATE_TEST_SUITE_P(
    Branches, Corner,
    testing::Values(CornerCase{100, 200, 300, 600, "X", 200, 200, 400}, CornerCase{100, 200, 300, 600, "Y", 400, 200, 400},
                    // Only the exact answer "X" is a known X.
                    CornerCase{100, 200, 300, 600, "x", 400, 200, 400}, CornerCase{100, 200, 300, 600, "X ", 400, 200, 400},
                    CornerCase{100, 200, 300, 600, "", 400, 200, 400}, CornerCase{100, 200, 300, 600, "XX", 400, 200, 400},
                    // Beyond B and before A: the extension of the line.
                    CornerCase{100, 200, 300, 600, "X", 500, 500, 1000}, CornerCase{100, 200, 300, 600, "X", -100, -100, -200},
                    // At A the other coordinate is A's, exactly.
                    CornerCase{0.1, 0.7, 0.3, 1.9, "X", 0.1, 0.1, 0.7}, CornerCase{0.1, 0.7, 0.3, 1.9, "Y", 0.7, 0.1, 0.7},
                    // A vertical line asked for a known Y.
                    CornerCase{5, 1, 5, 9, "Y", 3, 5, 3},
                    // The known coordinate is copied unchanged, negative zero included.
                    CornerCase{-1, -1, 1, 1, "X", -0.0, -0.0, 0.0},
                    // Infinite entries without an invalid operation give infinities.
                    CornerCase{0, 0, 1, 1, "X", kInf, kInf, kInf}, CornerCase{0, 0, 1, kInf, "X", 1, 1, kInf},
                    // A result too small for a double becomes subnormal or zero silently.
                    CornerCase{0, 0, 1, 0x1p-1000, "X", 0x1p-60, 0x1p-60, 0x1p-1060},
                    CornerCase{0, 0, 1, 0x1p-1000, "X", 0x1p-100, 0x1p-100, 0}));

struct FailureCase {
    double xA, yA, xB, yB;
    std::string answer;
    double known;
    FloatCondition condition;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << "A(" << c.xA << "," << c.yA << ") B(" << c.xB << "," << c.yB << ") " << c.answer << "=" << c.known;
}

class CornerFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(CornerFailure, RaisesItsClass) {
    const FailureCase& c = GetParam();
    try {
        interpolateCorner(c.xA, c.yA, c.xB, c.yB, c.answer, c.known);
        FAIL() << "no failure";
    } catch (const FloatTrap& trap) {
        EXPECT_EQ(trap.condition, c.condition);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, CornerFailure,
    testing::Values(FailureCase{100, 200, 100, 600, "X", 200, FloatCondition::divisionByZero},
                    FailureCase{100, 200, 300, 200, "Y", 200, FloatCondition::divisionByZero},
                    FailureCase{0, 0, 0, 0, "X", 0, FloatCondition::invalidOperation},
                    FailureCase{0, 0, 0, 0, "", 0, FloatCondition::invalidOperation},
                    FailureCase{1, 2, 1, 2, "Y", 7, FloatCondition::invalidOperation},
                    // inf - inf is the first difference.
                    FailureCase{kInf, 0, 1, 1, "X", kInf, FloatCondition::invalidOperation},
                    // 0 times an infinite slope.
                    FailureCase{0, 0, 1, kInf, "X", 0, FloatCondition::invalidOperation},
                    // An infinite slope meets a zero denominator: inf / 0 is no division by zero.
                    FailureCase{0, 0, 0, kInf, "X", 0, FloatCondition::invalidOperation},
                    // Only the stored sum can overflow.
                    FailureCase{0, 0, 1, 2, "X", kMax, FloatCondition::overflow},
                    FailureCase{0, 0, 2, 1, "Y", kMax, FloatCondition::overflow},
                    FailureCase{0, 0, 0x1p-1074, kMax, "X", 1, FloatCondition::overflow}));

TEST(CornerFailure, AVerticalLineHasNoKnownX) {
    // The zero denominator of the known X; the same points with a known Y are fine.
    EXPECT_THROW(interpolateCorner(3, 1, 3, 9, "X", kMax), FloatTrap);
    EXPECT_EQ(interpolateCorner(3, 1, 3, 9, "Y", 5).x, 3);
}

}  // namespace
}  // namespace naroze
