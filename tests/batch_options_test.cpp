/*
 * Checks how command-line arguments become Options, or a refusal with an exact message. The tests
 * call one parse helper, which hands its list to parseOptions with a UsageError that the refusals
 * are read from. Accepted command lines are checked member by member, first the defaults, then the
 * spellings of each value and the column lists. Refused ones form a table, run through one
 * parameterized test that compares the whole message, so a change of wording in the parser needs
 * the same change here.
 */
#include "batch/options.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace naroze::batch {
namespace {

// Taking the vector by value lets a test write its arguments as a braced list, {} being an empty
// command line.
std::optional<Options> parse(std::vector<std::string_view> arguments, UsageError& error) {
    return parseOptions(arguments, error);
}

TEST(BatchOptions, DefaultsReadStandardInputWithBlanksAndTwoDecimals) {
    UsageError error;
    const std::optional<Options> o = parse({}, error);
    ASSERT_TRUE(o);
    // A delimiter of 0 means no single character was chosen, which leaves fields separated by
    // blanks.
    EXPECT_EQ(o->format.delimiter, 0);
    EXPECT_EQ(o->format.decimals, 2);
    EXPECT_FALSE(o->format.decimalComma || o->format.echo || o->header);
    EXPECT_TRUE(o->inputs.empty());
}

TEST(BatchOptions, EveryOptionInEachOfItsForms) {
    UsageError error;
    // A value may be attached (-d;) or follow an equals sign. A lone - is kept as an input, and --
    // ends the options, so the first --echo sets the flag while the last one becomes the input
    // named "--echo".
    const std::optional<Options> o =
        parse({"-d;", "--header", "--decimals=5", "--echo", "--decimal-comma", "a.csv", "-", "--", "--echo"}, error);
    ASSERT_TRUE(o) << error.message;
    EXPECT_EQ(o->format.delimiter, ';');
    EXPECT_EQ(o->format.decimals, 5);
    EXPECT_TRUE(o->format.decimalComma && o->format.echo && o->header);
    EXPECT_EQ(o->inputs, (std::vector<std::string>{"a.csv", "-", "--echo"}));

    // Three spellings of one delimiter: the tab character itself, the two characters \t, and the
    // word tab.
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

// The column lists: numbers and ranges joined by commas, an open range to the record's last field.
TEST(BatchOptions, ColumnLists) {
    UsageError error;
    // A single number n is held as {n, n} and an open end as 0. The order of the list is kept, and
    // each closed list must name six fields: 3,2,4-7 gives 1 + 1 + 4.
    const struct {
        std::string_view list;
        std::vector<records::ColumnRange> ranges;
    } cases[] = {
        {"2-7", {{2, 7}}},
        {"3,2,4-7", {{3, 3}, {2, 2}, {4, 7}}},
        {"7,6,5,4,3,2", {{7, 7}, {6, 6}, {5, 5}, {4, 4}, {3, 3}, {2, 2}}},
        {"1,3-", {{1, 1}, {3, 0}}},  // an open range fits any count
        {"2-2,3-7", {{2, 2}, {3, 7}}},
    };
    for (const auto& c : cases) {
        const std::optional<Options> o = parse({"--columns", c.list}, error);
        ASSERT_TRUE(o) << c.list << ": " << error.message;
        const std::vector<records::ColumnRange> ranges(o->format.columns.begin(), o->format.columns.end());
        EXPECT_EQ(ranges, c.ranges) << c.list;
    }
    // Refused are field 0, a descending range, an empty item, a range with no start, signs, blanks
    // and a number too large to hold. Fields in reverse order have to be listed singly, as 7,6,5
    // above.
    for (const std::string_view bad : {"0", "2,x", "3-1", "", ",", "2,", "-3", "2--3", "1-2-3", " 2", "2 ", "+2",
                                       "99999999999999999999999"}) {
        EXPECT_FALSE(parse({"--columns", bad}, error)) << bad;
        EXPECT_EQ(error.message, "invalid column list '" + std::string(bad) +
                                     "': field numbers from 1 and ranges, joined by commas, such as 2,3 or 2-7 or 3-");
    }
    // A list of any length: 1,000 open ranges.
    std::string items = "1-";
    // One item and 999 more. Open ranges have no length until a record is read, so the rule of six
    // fields cannot refuse this list.
    for (int i = 1; i < 1000; ++i) items += ",1-";
    const std::optional<Options> o = parse({"--columns", items}, error);
    ASSERT_TRUE(o) << error.message;
    EXPECT_EQ(o->format.columns.end() - o->format.columns.begin(), 1000);
}

struct Refused {
    std::vector<std::string_view> arguments;
    std::string message;
};

// GoogleTest finds this overload through the namespace of Refused and shows the message for a
// failed case instead of the raw bytes of the struct.
void PrintTo(const Refused& r, std::ostream* os) { *os << r.message; }

class RefusedCommandLines : public testing::TestWithParam<Refused> {};

TEST_P(RefusedCommandLines, GiveTheirMessage) {
    UsageError error;
    EXPECT_FALSE(parse(GetParam().arguments, error));
    EXPECT_EQ(error.message, GetParam().message);
}

// An option that lacks its value stands last, with no argument after it to take. The characters .
// X and - are refused as delimiters because numbers and axes contain them, and a comma cannot both
// separate fields and mark decimals. Closed column lists are counted at once: 2-6 names 5 fields
// and 1-7 names 7, where 6 are needed.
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
        Refused{{"-d,", "--decimal-comma"}, "--decimal-comma cannot be used with ',' as the delimiter"},
        Refused{{"--columns", "2-6"}, "--columns names 5 fields, 6 expected"},
        Refused{{"--columns=1-7"}, "--columns names 7 fields, 6 expected"},
        Refused{{"--columns"}, "option '--columns' needs a value"}));

}  // namespace
}  // namespace naroze::batch
