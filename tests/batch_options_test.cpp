#include "batch/options.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace naroze::batch {
namespace {

std::optional<Options> parse(std::vector<std::string_view> arguments, UsageError& error) {
    return parseOptions(arguments, error);
}

TEST(BatchOptions, DefaultsReadStandardInputWithBlanksAndTwoDecimals) {
    UsageError error;
    const std::optional<Options> o = parse({}, error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->format.delimiter, 0);
    EXPECT_EQ(o->format.decimals, 2);
    EXPECT_FALSE(o->format.decimalComma || o->format.echo || o->header);
    EXPECT_TRUE(o->inputs.empty());
}

TEST(BatchOptions, EveryOptionInEachOfItsForms) {
    UsageError error;
    const std::optional<Options> o =
        parse({"-d;", "--header", "--decimals=5", "--echo", "--decimal-comma", "a.csv", "-", "--", "--echo"}, error);
    ASSERT_TRUE(o) << error.message;
    EXPECT_EQ(o->format.delimiter, ';');
    EXPECT_EQ(o->format.decimals, 5);
    EXPECT_TRUE(o->format.decimalComma && o->format.echo && o->header);
    EXPECT_EQ(o->inputs, (std::vector<std::string>{"a.csv", "-", "--echo"}));

    for (std::vector<std::string_view> tab : {std::vector<std::string_view>{"-d", "\t"}, {"--delimiter", "\\t"},
                                              {"--delimiter=tab"}}) {
        const std::optional<Options> t = parse(tab, error);
        ASSERT_TRUE(t) << error.message;
        EXPECT_EQ(t->format.delimiter, '\t');
    }
    const std::optional<Options> d = parse({"--decimals", "0", "--delimiter", ","}, error);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->format.decimals, 0);
    EXPECT_EQ(d->format.delimiter, ',');
}

struct Refused {
    std::vector<std::string_view> arguments;
    std::string message;
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.message; }

class RefusedCommandLines : public testing::TestWithParam<Refused> {};

TEST_P(RefusedCommandLines, GiveTheirMessage) {
    UsageError error;
    EXPECT_FALSE(parse(GetParam().arguments, error));
    EXPECT_EQ(error.message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Usage, RefusedCommandLines,
    testing::Values(
        Refused{{"--frobnicate"}, "unknown option '--frobnicate'"}, Refused{{"-x"}, "unknown option '-x'"},
        Refused{{"-d"}, "option '-d' needs a value"}, Refused{{"--decimals"}, "option '--decimals' needs a value"},
        Refused{{"--header=yes"}, "option '--header' takes no value"},
        Refused{{"--decimals", "18"}, "invalid number of decimals '18': 0 to 17"},
        Refused{{"--decimals=-1"}, "invalid number of decimals '-1': 0 to 17"},
        Refused{{"--decimals=2x"}, "invalid number of decimals '2x': 0 to 17"},
        Refused{{"-d", ";;"},
                "invalid delimiter ';;': one character that no number or axis holds, such as , ; or \\t"},
        Refused{{"-d", "."}, "invalid delimiter '.': one character that no number or axis holds, such as , ; or \\t"},
        Refused{{"-d", "X"}, "invalid delimiter 'X': one character that no number or axis holds, such as , ; or \\t"},
        Refused{{"-d", "-"}, "invalid delimiter '-': one character that no number or axis holds, such as , ; or \\t"},
        Refused{{"-d,", "--decimal-comma"}, "--decimal-comma cannot be used with ',' as the delimiter"}));

}  // namespace
}  // namespace naroze::batch
