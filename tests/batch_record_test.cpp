/*
 * Checks the answers to single records: each gives two points A and B, an axis and a known
 * coordinate on it, and is answered with the point of the line AB that has this coordinate. Tables
 * of RecordCase feed one parameterized test, which sends the line and its format through
 * answerLine and compares both the text written and the LineKind returned. The tables go from
 * computed points through copied lines and failures to chosen columns, quoting and spreadsheet
 * padding. Header lines have a test of their own, since answerHeader must name the same columns
 * that the rows get.
 */
#include "batch/record.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace naroze::batch {
namespace {

// One row of a table: the record as read, the exact text it must give and the kind it must be
// reported as. The strings are owned, so a case may build its line at run time, as those with 64
// digits or 70 blanks do.
struct RecordCase {
    std::string line;
    std::string expected;
    LineKind kind;
    // Comes last and has a default, so a case that leaves it out is read with blanks as
    // separators, two decimals, a decimal point and no echo.
    RecordFormat format = {};
};

// GoogleTest calls this to describe a case, so a failure shows the input record in quotes, where
// leading and trailing blanks can be seen.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

// Holds no state. It exists so that every table below can be instantiated against the same test
// body under a name of its own.
class Records : public testing::TestWithParam<RecordCase> {};

// The kind is checked besides the text because the text alone does not settle it: an error message
// is also just a line of output, and only LineKind::failed marks the record as failed.
TEST_P(Records, AreAnsweredAsExpected) {
    TextBuffer out;
    // Neither the lines nor the expected texts hold a line end, so answerLine must not write one.
    const LineKind kind = answerLine(GetParam().line, GetParam().format, out);
    EXPECT_EQ(out.view(), GetParam().expected);
    EXPECT_EQ(kind, GetParam().kind);
}

// Short names keep the tables readable; kPoint is a record answered with a computed point.
constexpr LineKind kPoint = LineKind::answer;
constexpr LineKind kFailed = LineKind::failed;
constexpr LineKind kCopied = LineKind::copied;

// Members not named keep their defaults. Designated initializers must follow the order in which
// the struct declares its members, so a new member has to be put in its place and not simply added
// at the end.
RecordFormat delimited(char c) { return {.delimiter = c}; }
RecordFormat withDecimals(int n) { return {.decimals = n}; }

// For A (100, 200), B (300, 600) and X 200, y is 200 + (200 - 100) * 400 / 200 = 400. Known values
// beyond B extend the line. Halves round away from zero as the decimal digits read: 0.015 gives
// 0.02 although its double lies just below, and 0.125 gives 0.13 where printf would round to the
// even 0.12. Values of 1e37 take an exponent of four digits, and 1e6000 becomes +Inf. The output
// uses the record's delimiter and decimal comma; echo puts the trimmed fields, quotes kept, before
// the result.
INSTANTIATE_TEST_SUITE_P(
    Points, Records,
    testing::Values(
        RecordCase{"100 200 300 600 X 200", "200.00 400.00", kPoint},
        RecordCase{"100 200 300 600 Y 400", "200.00 400.00", kPoint},
        RecordCase{"  100\t200 \t300 600 X 500  ", "500.00 1000.00", kPoint},  // extension beyond B
        RecordCase{"0 0 1 1 X 0.015", "0.02 0.02", kPoint},                     // the dialogue's digits,
        RecordCase{"0 0 1 1 X 0.125", "0.13 0.13", kPoint},                     // not those of printf
        RecordCase{"0 0 3 1 X 3.015", "3.02 1.01", kPoint},   // extended intermediates
        RecordCase{"0 0 1 1 X -0", "-0.00 0.00", kPoint},
        RecordCase{"0 0 1 1 X 1e37", "1.0E+0037 1.0E+0037", kPoint},
        RecordCase{"0 0 1 1 X -1e37", "-1.0E+0037 -1.0E+0037", kPoint},
        RecordCase{"0 0 1 1 X 1e6000", "+Inf +Inf", kPoint},
        RecordCase{"1.5e2 +5 .5 5. X 150", "150.00 5.00", kPoint},
        RecordCase{"0 0 1 1 X 2.675", "2.675 2.675", kPoint, withDecimals(3)},
        RecordCase{"0 0 1 1 X 2.5", "3 3", kPoint, withDecimals(0)},
        RecordCase{"0 0 3 1 X 1", "1.00000000000000000 0.33333333333333331", kPoint, withDecimals(17)},
        RecordCase{"\"100\",\"200\",\"300\",\"600\",\"X\",\"200\"", "200.00,400.00", kPoint, delimited(',')},
        RecordCase{" 100 ; 200;300 ;600; Y ;400", "200.00;400.00", kPoint, delimited(';')},
        RecordCase{"100\t 200\t300\t600\tX\t200", "200.00\t400.00", kPoint, delimited('\t')},
        RecordCase{"100;200;300;600;X;200,5", "200,50;401,00", kPoint, {.delimiter = ';', .decimalComma = true}},
        RecordCase{"100 200 300 600 X 200", "100 200 300 600 X 200 200.00 400.00", kPoint, {.echo = true}},
        RecordCase{"100 ; \"200\" ;300;600;X;200", "100;\"200\";300;600;X;200;200.00;400.00", kPoint,
                   {.delimiter = ';', .echo = true}},
        // Only the first 64 characters of a number count, as at the dialogue's prompt.
        RecordCase{"0 0 1 1 X " + std::string(64, '1') + "zz", "1.1E+0063 1.1E+0063", kPoint},
        RecordCase{"0 0 1e6000 1 Y 1", "+Inf 1.00", kPoint}));

// Empty lines, blank lines and lines whose first character after any blanks is # come back byte
// for byte, indentation included, and are neither answers nor failures. The check comes before the
// fields are judged: "#1;2" would otherwise fail for having too few of them.
INSTANTIATE_TEST_SUITE_P(
    Copied, Records,
    testing::Values(RecordCase{"", "", kCopied}, RecordCase{" \t ", " \t ", kCopied},
                    RecordCase{"# corners of sheet 6.164", "# corners of sheet 6.164", kCopied},
                    RecordCase{"   #indented", "   #indented", kCopied},
                    RecordCase{"#1;2", "#1;2", kCopied, delimited(';')}));

// A known X on a vertical line divides by zero, while A equal to B gives 0 / 0, an invalid
// operation, as does the difference of two infinities. 1e309 fails because it is past the largest
// double, about 1.8e308, unlike 1e6000 above, which is read as infinity. Between (0, 0) and
// (1e-300, 1e300), X 1e10 would need a y near 1e610. Messages count fields from 1. Empty fields at
// the end are dropped only after the sixth: "1;2;3;4;X;;;" reports field 6 as empty, but a 7 in
// the ninth field makes all nine count.
INSTANTIATE_TEST_SUITE_P(
    Failures, Records,
    testing::Values(
        RecordCase{"0 0 0 5 X 1", "ERROR EZeroDivide: Floating point division by zero", kFailed},
        RecordCase{"1 1 1 1 Y 1", "ERROR EInvalidOp: Invalid floating point operation", kFailed},
        RecordCase{"1e6000 0 1e6000 1 X 1", "ERROR EInvalidOp: Invalid floating point operation", kFailed},
        RecordCase{"0 0 1e-300 1e300 X 1e10", "ERROR EOverflow: Floating point overflow", kFailed},
        RecordCase{"0 0 1 1 X 1e309", "ERROR EOverflow: Floating point overflow", kFailed},
        RecordCase{"12,5 0 1 1 X 2",
                   "ERROR EInOutError: Invalid numeric input in field 1 (a decimal comma: write a point, or use "
                   "--decimal-comma)",
                   kFailed},
        RecordCase{"1,2,3 0 1 1 X 2", "ERROR EInOutError: Invalid numeric input in field 1", kFailed},
        RecordCase{"0 12a 1 1 X 2", "ERROR EInOutError: Invalid numeric input in field 2", kFailed},
        RecordCase{"0 0 + 1 X 2", "ERROR EInOutError: Invalid numeric input in field 3", kFailed},
        RecordCase{"0 0 1 INF X 2", "ERROR EInOutError: Invalid numeric input in field 4", kFailed},
        RecordCase{"0 0 1 1 X NAN", "ERROR EInOutError: Invalid numeric input in field 6", kFailed},
        RecordCase{"0;0;1 a;1;X;2", "ERROR EInOutError: Invalid numeric input in field 3", kFailed, delimited(';')},
        RecordCase{"0;;1;1;X;2", "ERROR Empty field 2", kFailed, delimited(';')},
        RecordCase{"0 0 1 1 x 2", "ERROR Invalid axis in field 5 (\"x\"): X or Y expected", kFailed},
        RecordCase{"0 0 1 1 XY 2", "ERROR Invalid axis in field 5 (\"XY\"): X or Y expected", kFailed},
        RecordCase{"0;0;1;1;;2", "ERROR Invalid axis in field 5 (empty): X or Y expected", kFailed, delimited(';')},
        RecordCase{"0 0 1 1 a\"b\" 2", "ERROR Invalid axis in field 5: X or Y expected", kFailed},
        RecordCase{"100 200 300 600 X",
                   "ERROR Missing fields: 5 fields, 6 expected (xA yA xB yB axis known)", kFailed},
        RecordCase{"100 200 300 600 X 200 7",
                   "ERROR Extra fields: 7 fields, 6 expected (xA yA xB yB axis known)", kFailed},
        RecordCase{"1,2,3,4,X,5,x", "ERROR Extra fields: 7 fields, 6 expected (xA yA xB yB axis known)", kFailed,
                   delimited(',')},
        RecordCase{"1;2;3;4;X;5;;\"\";7", "ERROR Extra fields: 9 fields, 6 expected (xA yA xB yB axis known)",
                   kFailed, delimited(';')},
        RecordCase{"1;2;3;4;X;;;", "ERROR Empty field 6", kFailed, delimited(';')},
        // A quoted empty field is empty; a quote inside a field is a character.
        RecordCase{"0;\"\";1;1;X;2", "ERROR Empty field 2", kFailed, delimited(';')},
        RecordCase{"0;1\";1;1;X;2", "ERROR EInOutError: Invalid numeric input in field 2", kFailed, delimited(';')},
        // The comma is named even where the number would also overflow.
        RecordCase{"1,5e999 0 1 1 X 2",
                   "ERROR EInOutError: Invalid numeric input in field 1 (a decimal comma: write a point, or use "
                   "--decimal-comma)",
                   kFailed},
        // Up to 16 characters of an axis are shown, more only named.
        RecordCase{"0 0 1 1 ABCDEFGHIJKLMNOP 2", "ERROR Invalid axis in field 5 (\"ABCDEFGHIJKLMNOP\"): X or Y expected",
                   kFailed},
        RecordCase{"0 0 1 1 ABCDEFGHIJKLMNOPQ 2", "ERROR Invalid axis in field 5: X or Y expected", kFailed}));

// The bytes next to the digits and to the blank and the tab, in fields long
// enough for the eight-at-a-time scans: none is a digit or a separator.
INSTANTIATE_TEST_SUITE_P(
    BytesBesideDigitsAndBlanks, Records,
    testing::Values(
        RecordCase{"0 0 1 1 X 1234567:", "ERROR EInOutError: Invalid numeric input in field 6", kFailed},
        RecordCase{"0 0 1 1 X 1234567/", "ERROR EInOutError: Invalid numeric input in field 6", kFailed},
        RecordCase{"0 0 1 1 X :2345678", "ERROR EInOutError: Invalid numeric input in field 6", kFailed},
        RecordCase{"0 0 1 1 X 1234/678901", "ERROR EInOutError: Invalid numeric input in field 6", kFailed},
        RecordCase{"0 0 1 1 X 12345678901234:6", "ERROR EInOutError: Invalid numeric input in field 6", kFailed},
        RecordCase{"0 0 1 1 X 1234567!8", "ERROR EInOutError: Invalid numeric input in field 6", kFailed},
        RecordCase{"0 0 1 1 X 1234567\x1f" "8", "ERROR EInOutError: Invalid numeric input in field 6", kFailed},
        RecordCase{"0 0 1 1 X 1234567\x08" "8", "ERROR EInOutError: Invalid numeric input in field 6", kFailed},
        RecordCase{"0 0 1 1 X 1234567\x0b" "8", "ERROR EInOutError: Invalid numeric input in field 6", kFailed},
        RecordCase{"00000000!0 0 1 1 X 2", "ERROR EInOutError: Invalid numeric input in field 1", kFailed},
        RecordCase{"0\t0 1 1 X 12345678", "12345678.00 12345678.00", kPoint}));

// The hint that follows the plain numeric error when removing the separators would leave a number.
// The tables wrap it in std::string because a string and a string_view cannot be joined with +
// directly. It must match the text of the record code exactly, leading blank included.
constexpr std::string_view kThousands = " (a thousands separator: write the number without it)";

// Builds a format that takes its six values from the listed fields, in the order xA yA xB yB axis
// known. With "6,5,4,3,2,1" the record "200 X 600 300 200 100" is read as A (100, 200), B (300,
// 600), X 200. A delimiter of 0 separates by blanks. With an open range such as "2-" the count
// depends on the record, so a row can still have too few or too many fields; with a closed one,
// further fields are ignored.
RecordFormat chosen(std::string_view list, char delimiter = 0, bool echo = false) {
    // Pass only a list that columnListFrom accepts, as its result is dereferenced at once.
    return {.delimiter = delimiter, .echo = echo, .columns = *records::columnListFrom(list)};
}

// Chosen columns: the other fields hold any text, messages name the record's fields.
INSTANTIATE_TEST_SUITE_P(
    ChosenColumns, Records,
    testing::Values(
        RecordCase{"1;100;200;300;600;X;200;s\xc5\x82up", "200.00;400.00", kPoint, chosen("2-7", ';')},
        RecordCase{"200 X 600 300 200 100", "200.00 400.00", kPoint, chosen("6,5,4,3,2,1")},
        RecordCase{"a 100 200 300 600 X 200", "200.00 400.00", kPoint, chosen("2-")},
        RecordCase{"1;;100;200;300;600;X;200", "1;;100;200;300;600;X;200;200.00;400.00", kPoint,
                   chosen("3-8", ';', true)},  // the empty field stays in its column
        RecordCase{"1;100;200;300;600;Q;200", "ERROR Invalid axis in field 6 (\"Q\"): X or Y expected", kFailed,
                   chosen("2-7", ';')},
        RecordCase{"1;100;200;300;600;X;20x", "ERROR EInOutError: Invalid numeric input in field 7", kFailed,
                   chosen("2-7", ';')},
        RecordCase{"1;100;;300;600;X;200", "ERROR Empty field 3", kFailed, chosen("2-7", ';')},
        RecordCase{"1;100;200", "ERROR Missing field 4: the record has 3 fields", kFailed, chosen("2-7", ';')},
        RecordCase{"1", "ERROR Missing field 2: the record has 1 field", kFailed, chosen("2-")},
        RecordCase{"a 100 200 300 600 X", "ERROR Missing fields: 5 fields, 6 expected (xA yA xB yB axis known)",
                   kFailed, chosen("2-")},
        RecordCase{"a 100 200 300 600 X 200 b", "ERROR Extra fields: 7 fields, 6 expected (xA yA xB yB axis known)",
                   kFailed, chosen("2-")},
        RecordCase{"# 1;2", "# 1;2", kCopied, chosen("2-7", ';')}));

// The header has the columns that the rows have.
TEST(HeaderLines, NameTheColumnsOfTheRows) {
    // One buffer serves all the headers and is cleared between them, so that each comparison sees
    // a single header.
    TextBuffer out;
    // Without echo the input's columns are not in the rows, so only the two result columns are
    // named.
    answerHeader("xA;yA;xB;yB;axis;known", delimited(';'), out);
    EXPECT_EQ(out.view(), "x;y");
    out.clear();
    answerHeader("xA;yA;xB;yB;axis;known", {.delimiter = ';', .echo = true}, out);
    EXPECT_EQ(out.view(), "xA;yA;xB;yB;axis;known;x;y");
    out.clear();
    // With no delimiter set, the added names are joined by a blank, as the values in the rows are.
    answerHeader("xA yA xB yB axis known", {.echo = true}, out);
    EXPECT_EQ(out.view(), "xA yA xB yB axis known x y");
    out.clear();
    // The blanks around the names are trimmed, but the two empty columns at the end are kept.
    // Dropping them would put x and y two columns to the left of the values in echoed rows.
    answerHeader(" xA ; yA;xB;yB;axis;known;;", {.delimiter = ';', .echo = true}, out);  // as a spreadsheet pads it,
    EXPECT_EQ(out.view(), "xA;yA;xB;yB;axis;known;;;x;y");                                  // as its rows are echoed
    out.clear();
    // A delimiter inside a quoted name does not split it, and the quotes are written back. Without
    // them the echoed header would have one column more than its rows.
    answerHeader("xA;yA;xB;yB;axis;known;\"opis; uwagi\"", {.delimiter = ';', .echo = true}, out);
    EXPECT_EQ(out.view(), "xA;yA;xB;yB;axis;known;\"opis; uwagi\";x;y");
    out.clear();
    // The column list picks what is computed from, not what is echoed: Nr and opis stay, and x and
    // y follow the last of the eight columns.
    answerHeader("Nr;xA;yA;xB;yB;axis;known;opis", chosen("2-7", ';', true), out);
    EXPECT_EQ(out.view(), "Nr;xA;yA;xB;yB;axis;known;opis;x;y");
    out.clear();
    // The same list without echo drops the unchosen columns too, leaving the results alone.
    answerHeader("Nr;xA;yA;xB;yB;axis;known;opis", chosen("2-7", ';'), out);
    EXPECT_EQ(out.view(), "x;y");
}

// Quoted fields as a spreadsheet writes them: a field that begins with a quote
// ends at its closing quote, the delimiter, blanks and doubled quotes inside it
// being its text; echoed as written, read without its quotes.
INSTANTIATE_TEST_SUITE_P(
    QuotedFields, Records,
    testing::Values(
        RecordCase{"\"1\";\"pikieta; z komentarzem\";\"100\";\"200\";\"300\";\"600\";\"X\";\"200\"", "200.00;400.00", kPoint,
                   chosen("3-8", ';')},
        RecordCase{"1;100;200;300;600;X;200;\"opis; ze \xc5\x9bredn\"\"ikiem\"\"\"",
                   "1;100;200;300;600;X;200;\"opis; ze \xc5\x9bredn\"\"ikiem\"\"\";200.00;400.00", kPoint,
                   chosen("2-7", ';', true)},
        RecordCase{"1 \"a b\tc\" 100 200 300 600 X 200", "1 \"a b\tc\" 100 200 300 600 X 200 200.00 400.00", kPoint,
                   chosen("3-", 0, true)},
        RecordCase{" \"100\" ;\"200\"\t; 300;600;X;200", "\"100\";\"200\";300;600;X;200;200.00;400.00", kPoint,
                   {.delimiter = ';', .echo = true}},
        RecordCase{"\"100\" \"200\" 300 600 \"X\" \"200\"", "200.00 400.00", kPoint},
        RecordCase{"100;200;300;600;X;\"200,5\"", "200,50;401,00", kPoint, {.delimiter = ';', .decimalComma = true}},
        RecordCase{"100" + std::string(70, ' ') + "\"200\" 300 600 X \"200\"", "200.00 400.00", kPoint},  // past a block
        RecordCase{"1;ab\"c;100;200;300;600;X;200", "1;ab\"c;100;200;300;600;X;200;200.00;400.00", kPoint,
                   chosen("3-8", ';', true)},  // a quote inside a field is its text
        RecordCase{"1;\"a;b\";100;200;300;600;X;200;;", "1;\"a;b\";100;200;300;600;X;200;;;200.00;400.00", kPoint,
                   chosen("3-", ';', true)},
        // A quote that no quote closes, or text after the closing one: the
        // record fails, never split at a guess.
        RecordCase{"0;\"1;1;1;X;2", "ERROR Unclosed quote in field 2", kFailed, delimited(';')},
        RecordCase{"0;\";1;1;X;2", "ERROR Unclosed quote in field 2", kFailed, delimited(';')},
        RecordCase{"0;\"1\"\";1;1;X;2", "ERROR Unclosed quote in field 2", kFailed, delimited(';')},
        RecordCase{"0 0 1 1 X \"2", "ERROR Unclosed quote in field 6", kFailed},
        RecordCase{"0" + std::string(70, ' ') + "0 \"1 1 X 2", "ERROR Unclosed quote in field 3", kFailed},
        RecordCase{"0;\"1\"x;1;1;X;2", "ERROR Text after the closing quote in field 2", kFailed, delimited(';')},
        RecordCase{"0;\"1\" x;1;1;X;2", "ERROR Text after the closing quote in field 2", kFailed, delimited(';')},
        RecordCase{"0 0 1 1 \"a\"b\" 2", "ERROR Text after the closing quote in field 5", kFailed},
        RecordCase{"1;\"opis;100;200;300;600;X;200", "ERROR Unclosed quote in field 2", kFailed, chosen("3-8", ';')},
        RecordCase{"1 2 3 4 X 5 \"", "ERROR Unclosed quote in field 7", kFailed, chosen("1-6")}));

// A number written with thousands separators is named as such: a blank inside
// a delimited or quoted field, an apostrophe, a no-break, narrow no-break or
// thin space, each between digits.
INSTANTIATE_TEST_SUITE_P(
    ThousandsSeparators, Records,
    testing::Values(
        RecordCase{"0;0;1 000;1;X;2", "ERROR EInOutError: Invalid numeric input in field 3" + std::string(kThousands),
                   kFailed, delimited(';')},
        RecordCase{"0 0 1 \"5 816 988.95\" X 2",
                   "ERROR EInOutError: Invalid numeric input in field 4" + std::string(kThousands), kFailed},
        RecordCase{"0 0 1 1 X 5\xc2\xa0" "816\xc2\xa0" "988.95",
                   "ERROR EInOutError: Invalid numeric input in field 6" + std::string(kThousands), kFailed},
        RecordCase{"0 0 1 1 X 5\xe2\x80\xaf" "816",
                   "ERROR EInOutError: Invalid numeric input in field 6" + std::string(kThousands), kFailed},
        RecordCase{"0 0 1 1 X 5\xe2\x80\x89" "816e2",
                   "ERROR EInOutError: Invalid numeric input in field 6" + std::string(kThousands), kFailed},
        RecordCase{"5'816'988 0 1 1 X 2", "ERROR EInOutError: Invalid numeric input in field 1" + std::string(kThousands),
                   kFailed},
        RecordCase{"0;0;1;1;X;5 816 988,95", "ERROR EInOutError: Invalid numeric input in field 6" + std::string(kThousands),
                   kFailed, {.delimiter = ';', .decimalComma = true}},
        RecordCase{"0;0;1;1;X;5 816 988,95", "ERROR EInOutError: Invalid numeric input in field 6" + std::string(kThousands),
                   kFailed, delimited(';')},
        // Not between digits, or not a number without them: no hint.
        RecordCase{"'5816' 0 1 1 X 2", "ERROR EInOutError: Invalid numeric input in field 1", kFailed},
        RecordCase{"0;0;1 000 x;1;X;2", "ERROR EInOutError: Invalid numeric input in field 3", kFailed, delimited(';')},
        RecordCase{"0;0;1 .5;1;X;2", "ERROR EInOutError: Invalid numeric input in field 3", kFailed, delimited(';')},
        RecordCase{"0;0;1  000;1;X;2", "ERROR EInOutError: Invalid numeric input in field 3", kFailed, delimited(';')},
        RecordCase{"0 0 1 1 X 5\xc2\xa0", "ERROR EInOutError: Invalid numeric input in field 6", kFailed}));

// What a spreadsheet writes: empty rows as delimiters, rows padded to its widest.
INSTANTIATE_TEST_SUITE_P(
    SpreadsheetRows, Records,
    testing::Values(RecordCase{";;;;;", ";;;;;", kCopied, delimited(';')},
                    RecordCase{" ; ;\t;", " ; ;\t;", kCopied, delimited(';')},
                    RecordCase{",,,,,,,", ",,,,,,,", kCopied, delimited(',')},
                    RecordCase{"1,2,3,4,X,5,", "5.00,6.00", kPoint, delimited(',')},
                    RecordCase{"1;2;3;4;X;5;; ;", "5.00;6.00", kPoint, delimited(';')},
                    RecordCase{"1;2;3;4;X;5;;", "1;2;3;4;X;5;;;5.00;6.00", kPoint, {.delimiter = ';', .echo = true}},
                    RecordCase{"1;2;3;4;X;5; ;", "1;2;3;4;X;5;;;5.00;6.00", kPoint, {.delimiter = ';', .echo = true}},
                    RecordCase{"1;2;3;4;X;5", "1;2;3;4;X;5;5.00;6.00", kPoint, {.delimiter = ';', .echo = true}}));

}  // namespace
}  // namespace naroze::batch
