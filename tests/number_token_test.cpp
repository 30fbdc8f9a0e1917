/*
 * Runs numberFromToken on tables of short texts and checks three separate outcomes: a double, an
 * empty optional for text that is no number, and a thrown FloatTrap carrying the overflow
 * condition. The tables feed two parameterised fixtures, one for values and one for rejections,
 * while overflow is looped over in a plain test because it ends in an exception. Infinity belongs
 * to the values: an exponent past the limit returns it quietly, whereas a smaller exponent whose
 * value exceeds a double traps.
 */
#include "numbers/number_token.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "extended/float_trap.h"

namespace naroze {
namespace {

struct ValidCase {
    std::string token;
    double value;
};

// GoogleTest finds this overload by argument-dependent lookup and names a failing parameter by its
// quoted token.
void PrintTo(const ValidCase& c, std::ostream* os) { *os << '"' << c.token << '"'; }

class ValidToken : public testing::TestWithParam<ValidCase> {};

TEST_P(ValidToken, HasItsValue) {
    const ValidCase& c = GetParam();
    std::optional<double> value = numberFromToken(c.token);
    // ASSERT leaves the test on an empty optional, so the dereferences below are not reached
    // without a value.
    ASSERT_TRUE(value.has_value()) << c.token;
    EXPECT_EQ(*value, c.value) << c.token;
    // -0.0 == 0.0 holds, so the comparison above would pass "-0" read as plain zero; the sign bit
    // tells them apart.
    EXPECT_EQ(std::signbit(*value), std::signbit(c.value)) << c.token;
}

const double kInf = std::numeric_limits<double>::infinity();

// Digits may be missing before an exponent or around a point, and then count as zero: "." and "e5"
// are 0. A minus sign survives a zero value, so "-e5" is -0.0.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ValidToken,
    testing::Values(ValidCase{"150", 150}, ValidCase{"1.5e2", 150}, ValidCase{"1.5E2", 150},
                    ValidCase{"+5", 5}, ValidCase{"5.", 5}, ValidCase{".5", 0.5}, ValidCase{"-12.5", -12.5},
                    ValidCase{".", 0}, ValidCase{"e5", 0}, ValidCase{".e5", 0}, ValidCase{"E+5", 0},
                    ValidCase{"+.", 0}, ValidCase{"-.", -0.0}, ValidCase{"-0", -0.0}, ValidCase{"-e5", -0.0},
                    ValidCase{"-0.000", -0.0}, ValidCase{"007", 7}, ValidCase{"1e-0", 1}, ValidCase{"2.50e+1", 25},
                    ValidCase{"100", 100}, ValidCase{"0.1", 0.1}, ValidCase{"123456.7891", 123456.7891},
                    ValidCase{"5000000.1234", 5000000.1234}));

// The limit applies to the exponent less the fraction digits, whatever the digits are: "0e5120" is
// infinite, "0.0e5120" comes to 5119 and stays 0, and "0.0e5121" comes to 5120 and is infinite
// again. At the small end, the least subnormal is about 4.94e-324 and its half about 2.47e-324, so
// 2e-324 rounds to 0 and 3e-324 rounds up.
INSTANTIATE_TEST_SUITE_P(
    ExponentLimits, ValidToken,
    testing::Values(ValidCase{"1e5120", kInf}, ValidCase{"-1e5120", -kInf}, ValidCase{"e5120", kInf},
                    ValidCase{"0e5120", kInf}, ValidCase{"0.0e5121", kInf},
                    ValidCase{"1e0000000000000000000000000000000000000000000000000000009999", kInf},
                    ValidCase{"9e-5120", 0}, ValidCase{"-9e-5120", -0.0}, ValidCase{"1e-99999999999999999999", 0},
                    // 5120 digits after the point cannot be written in 64 characters, so the
                    // exponent of 5119 after one fraction digit stays below the limit.
                    ValidCase{"0.0e5120", 0}, ValidCase{"0e5119", 0}, ValidCase{"1e-5119", 0},
                    ValidCase{"1e-400", 0}, ValidCase{"1e308", 1e308}, ValidCase{"1e-320", 1e-320},
                    ValidCase{"4.9406564584124654e-324", 4.9406564584124654e-324},
                    ValidCase{"2e-324", 0}, ValidCase{"3e-324", 4.9406564584124654e-324}));

TEST(ValidToken, ConvertsSixtyFourDigits) {
    // 64 nines: the accumulation rounds beyond 19 digits; the result is the double nearest 1e64.
    std::optional<double> value = numberFromToken(std::string(64, '9'));
    ASSERT_TRUE(value.has_value());
    // The token is 10^64 - 1, and doubles near there lie 2^160 apart, so the missing 1 cannot
    // change the result.
    EXPECT_EQ(*value, 1e64);
}

class InvalidToken : public testing::TestWithParam<std::string> {};

// A FloatTrap escaping from the call would fail this test too, so malformed text has to come back
// as an empty optional.
TEST_P(InvalidToken, IsRejected) { EXPECT_FALSE(numberFromToken(GetParam()).has_value()) << GetParam(); }

// A bare "e" is refused although "e5" is zero, since the exponent mark needs a digit after it.
// "\xB9" is the character 9 with its top bit set, which a digit test ignoring that bit would
// accept.
INSTANTIATE_TEST_SUITE_P(Grammar, InvalidToken,
                         testing::Values("12,5", "12a", "-", "+", "1.2.3", "--1", "+-1", "1-", "1e", "1e+", "e",
                                         "1e5.0", "0x10", "INF", "NAN", "inf", "1..", "1e5e5", "1E-+5", ".-5",
                                         "5d", "1f", "\xB9", "1\xFF", "..", "1 ",
                                         // the bytes beside the digits, where eight are taken at a time
                                         "1234567:", "1234567/", ":2345678", "/2345678", "12345678:",
                                         "1234567890123456789/", "1.234567:", "1e1234567:", "12345:78901234567"));

// Tokens of 8 to 16 characters are read from their first and last eight, which
// overlap: a second point or another mark in either part, or where they overlap.
INSTANTIATE_TEST_SUITE_P(TwoWords, InvalidToken,
                         testing::Values("1234.67.", "12.45.78", "1234567.8.", "123456.8.0123456", "1.3456789012345.",
                                         "123456789.12345:", ":23456789.1234", "1234.678e", "1234567..", "12345.7/90",
                                         "-1234567.8.", "123456789012345x", "1234567 9012"));

// The same digits wherever the point falls, on either side of the eighth character.
INSTANTIATE_TEST_SUITE_P(
    TwoWords, ValidToken,
    testing::Values(ValidCase{"12345678", 12345678}, ValidCase{"1234567.", 1234567}, ValidCase{".1234567", 0.1234567},
                    ValidCase{"12345678.", 12345678}, ValidCase{"123456789.1", 123456789.1},
                    ValidCase{"1.234567890123", 1.234567890123}, ValidCase{"12345678.12345678", 12345678.12345678},
                    ValidCase{"123456789012345.", 123456789012345}, ValidCase{".123456789012345", 0.123456789012345},
                    ValidCase{"1234567890123456", 1234567890123456}, ValidCase{"-123456789.1234", -123456789.1234},
                    ValidCase{"00000000.0000001", 1e-7}, ValidCase{"-0000.0000", -0.0}));

TEST(OverflowingToken, RaisesOverflow) {
    // 1e5119 is the last power before the quiet infinity of 1e5120. The twenty nines with e5100
    // are nearly 1e5120 in value, yet still trap, because the written exponent decides.
    for (const char* token : {"1e309", "-1e309", "1.8e308", "1e5119", "99999999999999999999e5100", "1e4932"}) {
        try {
            numberFromToken(token);
            // ADD_FAILURE records the miss and lets the loop go on to the remaining tokens, where
            // FAIL would return.
            ADD_FAILURE() << token << " did not overflow";
        } catch (const FloatTrap& trap) {
            EXPECT_EQ(trap.condition, FloatCondition::overflow) << token;
        }
    }
}

TEST(LargestToken, JustBelowOverflowIsTheLargestDouble) {
    // The largest double is about 1.79769313486231571e308, slightly above this token, which
    // therefore rounds to it without a trap.
    std::optional<double> value = numberFromToken("1.7976931348623157e308");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, std::numeric_limits<double>::max());
}

}  // namespace
}  // namespace naroze
