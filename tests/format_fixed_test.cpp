/*
 * Pins the exact text formatFixed gives for a value, a least width and a number of decimals.
 * Tables of value and expected text run through one parameterized check at width 5 with 2
 * decimals, while plain tests cover other widths, other decimals and the last value before the
 * exponent form. The expected texts are literals, so padding, sign and rounding are all compared
 * character by character.
 */
#include "numbers/format_fixed.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace naroze {
namespace {

struct FieldCase {
    double value;
    // The whole text with its leading blanks: 1.5 takes four characters, so the field is " 1.50".
    std::string field;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FieldCase. The quotes make leading blanks visible in failure messages.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << '"' << c.field << '"'; }

class FixedField : public testing::TestWithParam<FieldCase> {};

TEST_P(FixedField, IsWrittenAsExpected) {
    EXPECT_EQ(formatFixed(GetParam().value, 5, 2), GetParam().field) << GetParam().value;
}

// The table of fields of the result lines, rows for rows.
INSTANTIATE_TEST_SUITE_P(
    ResultLineTable, FixedField,
    testing::Values(FieldCase{1.5, " 1.50"}, FieldCase{0, " 0.00"}, FieldCase{0.004, " 0.00"},
                    FieldCase{0.005, " 0.01"}, FieldCase{0.015, " 0.02"}, FieldCase{0.045, " 0.05"},
                    FieldCase{0.125, " 0.13"}, FieldCase{0.995, " 1.00"}, FieldCase{1.005, " 1.00"},
                    FieldCase{2.675, " 2.67"}, FieldCase{9.999, "10.00"}, FieldCase{12.345, "12.35"},
                    FieldCase{99.995, "100.00"}, FieldCase{123.456, "123.46"}, FieldCase{-1.5, "-1.50"},
                    FieldCase{-12.5, "-12.50"}, FieldCase{-0.001, "-0.00"}, FieldCase{-0.0, "-0.00"}));

// Width 5 is a minimum and cuts nothing: 200 gives six characters. A negative value that rounds to
// zero keeps its sign, down to the smallest subnormal.
INSTANTIATE_TEST_SUITE_P(
    Magnitudes, FixedField,
    testing::Values(FieldCase{200, "200.00"}, FieldCase{400, "400.00"}, FieldCase{1000, "1000.00"},
                    FieldCase{5000000.1234, "5000000.12"}, FieldCase{-5678901.2345, "-5678901.23"},
                    FieldCase{1e17, "100000000000000000.00"}, FieldCase{1e20, "100000000000000000000.00"},
                    FieldCase{4.9406564584124654e-324, " 0.00"}, FieldCase{-4.9406564584124654e-324, "-0.00"},
                    FieldCase{9.995, " 9.99"}, FieldCase{9.9951, "10.00"}));

// These are padded on the left to width 5 too; infinity has a sign even when positive, NaN has
// none.
INSTANTIATE_TEST_SUITE_P(
    Specials, FixedField,
    testing::Values(FieldCase{std::numeric_limits<double>::infinity(), " +Inf"},
                    FieldCase{-std::numeric_limits<double>::infinity(), " -Inf"},
                    FieldCase{std::numeric_limits<double>::quiet_NaN(), "  Nan"}));

// From 2^120 on: a blank or "-", one digit, a point, one digit, "E", a sign, four digits.
INSTANTIATE_TEST_SUITE_P(
    ExponentForm, FixedField,
    testing::Values(FieldCase{0x1p120, " 1.3E+0036"}, FieldCase{-0x1p120, "-1.3E+0036"}, FieldCase{1e300, " 1.0E+0300"},
                    FieldCase{std::numeric_limits<double>::max(), " 1.8E+0308"}, FieldCase{9.96e40, " 1.0E+0041"},
                    FieldCase{1.96e37, " 2.0E+0037"}, FieldCase{1.5e36, " 1.5E+0036"},
                    FieldCase{1.24e37, " 1.2E+0037"}, FieldCase{1.26e37, " 1.3E+0037"},
                    FieldCase{9.94e50, " 9.9E+0050"}, FieldCase{-1e100, "-1.0E+0100"}));

TEST(FixedFieldBoundary, JustBelowTwoToThe120IsStillFixed) {
    // The largest double under the limit, 2^120 - 2^67.
    const double below = std::nextafter(0x1p120, 0.0);
    const std::string field = formatFixed(below, 5, 2);
    // 37 digits before the point, then the point and two decimals, 40 characters in all.
    EXPECT_EQ(field.size(), 37u + 3u) << field;
    EXPECT_EQ(field.substr(0, 4), "1329") << field;
    EXPECT_EQ(field.substr(field.size() - 3), ".00") << field;
}

TEST(FixedFieldWidths, OtherWidthsAndDecimals) {
    // "2.500" has five characters, so three blanks fill the width of 8.
    EXPECT_EQ(formatFixed(2.5, 8, 3), "   2.500");
    // Exact ties round away from zero: 2.5 gives 3, and -7.25 below gives -7.3.
    EXPECT_EQ(formatFixed(2.5, 1, 0), "3");
    EXPECT_EQ(formatFixed(-7.25, 0, 1), "-7.3");
}

// The digits are written eight characters a store and the fraction's moved on
// for the point: lengths on each side of 8 and 16 digits, 8 and 9 decimals, a
// carry that adds a digit, a fraction that begins with zeros.
TEST(FixedFieldWidths, DigitCountsAroundTheWordsOfEight) {
    struct Case {
        double value;
        int decimals;
        const char* field;
    };
    const Case cases[] = {
        {12345678.0, 0, "12345678"},
        {123456789.0, 0, "123456789"},
        {1234567890123456.0, 0, "1234567890123456"},
        {12345678901234568.0, 0, "12345678901234568"},
        {0.5, 8, "0.50000000"},
        {-0.125, 9, "-0.125000000"},
        {1234567.25, 8, "1234567.25000000"},
        {-12345678.5, 8, "-12345678.50000000"},
        {99999999.996, 2, "100000000.00"},
        {9999999.9996, 8, "9999999.99960000"},
        {5508873.0625, 2, "5508873.06"},
        {1.0009765625, 3, "1.001"},
        {7.0, 1, "7.0"},
    };
    // Width 0 rules out padding, so the text's length comes from the digits, point and sign alone.
    for (const Case& c : cases) EXPECT_EQ(formatFixed(c.value, 0, c.decimals), c.field) << c.value;
}

}  // namespace
}  // namespace naroze
