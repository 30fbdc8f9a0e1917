/*
 * Gives single records to the answerers of find and cross and compares both the returned kind and
 * the exact text left in a buffer. Most cases are rows of tables run by one parameterized test: a
 * row names the answerer, the record, the expected text and, where the defaults do not fit, the
 * result, the format and the scale or sheet. A helper builds the answerer for the row and lets it
 * write to the test's buffer. Two tests stand apart, one for a long column list and one for header
 * lines.
 */
#include "sheets_tool/sheet_records.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "sheets/sheet_index.h"

// GCC 12 takes the column list of a case's format, given by its default, for
// uninitialized where the cases are copied into the table (a false report).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace naroze::sheets_tool {
namespace {

using records::LineKind;
using records::RecordFormat;
using records::TextBuffer;

// Selects the answerer a row is run through. cross and numbered share one class and differ in a
// constructor argument; piece works against one given sheet, where the other three work at a
// scale.
enum class Kind { find, cross, numbered, piece };

// The rows fill these members by position and leave off those at the end that keep their defaults.
// A new member therefore belongs at the end, with a default, or the values of the existing rows
// shift to other members.
struct SheetRecordCase {
    Kind kind;
    std::string line;
    std::string expected;
    // Rows for failures and copied lines have to state this, since a plain answer is the default.
    LineKind result = LineKind::answer;
    // Rows set it with designated initializers, which C++ requires in the order the members are
    // declared: delimiter before decimalComma, echo and columns. An empty {} keeps the default
    // format where a row only needs to reach the member after it.
    RecordFormat format = {};
    // Read as a scale for find, cross and numbered, but as a sheet id for piece. The default is a
    // scale, so the piece rows name their sheet. A scale may be written "5000" or "1:500".
    std::string scaleOrSheet = "1:2000";
};

// The list must be one that columnListFrom accepts, because its result is dereferenced without a
// test.
records::ColumnList columns(std::string_view list) { return *records::columnListFrom(list); }

// GoogleTest finds this function by the type's namespace and shows the record in its listings and
// failures; without it the struct would be printed as raw bytes.
void PrintTo(const SheetRecordCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

// The answerer is a temporary that ends with its return statement, while the text stays in out,
// which belongs to the caller. A row thus meets an answerer that has seen no other record, and no
// row depends on the order in which the tables run.
LineKind answer(const SheetRecordCase& c, TextBuffer& out) {
    switch (c.kind) {
    case Kind::find: return FindAnswerer(c.format, *sheets::scaleFrom(c.scaleOrSheet)).answerLine(c.line, out);
    // A record of two points is reported on as A and B, one of more points by vertex numbers from
    // 0. In a longer line the walk carries its sheet from segment to segment, so a vertex inside a
    // sheet adds nothing to the answer. A ring starting on the frame line X = 5817000 and
    // returning to it from the south needs a closing crossing at that vertex, followed by the
    // sheet it began in.
    case Kind::cross: return CrossAnswerer(c.format, *sheets::scaleFrom(c.scaleOrSheet)).answerLine(c.line, out);
    case Kind::numbered:
        // The third argument puts a label before each crossing. In the ring 5817000 6435000,
        // 5817500 6435500, 5816500 6435500 and back, the second segment starts at vertex 1 and
        // meets X = 5817000 between its ends, which is labelled s1. The return to the start lies
        // on a vertex and is labelled v0, not v3. Numbers count the vertices as written: where the
        // first point is given twice, the skipped segment still counts, and the crossing after it
        // is s1.
        return CrossAnswerer(c.format, *sheets::scaleFrom(c.scaleOrSheet), true).answerLine(c.line, out);
    // Leaves the switch for the return below it, so that the function ends in a return whatever
    // value kind holds.
    case Kind::piece: break;
    }
    // The string is a sheet id here, so it goes through sheetFromId. It must be a valid one, as
    // the result is dereferenced at once; the same holds for the scales above.
    return PieceAnswerer(c.format, *sheets::sheetFromId(c.scaleOrSheet)).answerLine(c.line, out);
}

// Adds nothing to the GoogleTest base but the type of the parameter. The tables below attach to it
// by name, each under its own prefix, which keeps equal row numbers of different tables apart.
class SheetRecords : public testing::TestWithParam<SheetRecordCase> {};

TEST_P(SheetRecords, AreAnsweredAsExpected) {
    TextBuffer out;
    // This call fills the buffer, so it has to come before the text is compared. The kind is
    // checked as well as the text because a failed record also writes a line, its ERROR message,
    // and the text alone would not show how the record was classed.
    EXPECT_EQ(answer(GetParam(), out), GetParam().result);
    // The expected texts have no line end: the answerer writes the content of the line and no
    // more.
    EXPECT_EQ(out.view(), GetParam().expected);
}

constexpr LineKind kFailed = LineKind::failed;
// For lines that come out as they went in, without a sheet: a comment starting with '#', or a
// record whose fields are all empty, such as ";;" with ';' as the delimiter.
constexpr LineKind kCopied = LineKind::copied;
// At 1:2000 this sheet runs from X 5816000 to 5817000 and from Y 6434400 to 6436000, so most
// crossings in the tables can be worked out by hand. Points on its south and west frame lines are
// its own; those on the north and east lines go to the neighbours. The piece rows cut their
// segments to this same frame.
const std::string kSheet = "6.179.12.20";
// Begins with a blank because it is appended directly to the error. The hint appears where a
// zone's digit in front would bring Y into the index: 434567.89 becomes 6434567.89, and 332000
// becomes 6332000, the first metre inside, since 6331999 is refused. It is absent for 668000, as
// zone 6 ends before 6668000, for 1434567.89, which has seven digits already, and where X itself
// is out of range.
const std::string kNoZone = " (Y without its zone's digit? In PL-2000 Y begins with the zone: 6434567.89)";

// With chosen columns, an error about one field gives its number in the record: "a 1e999 6435000"
// read through 2- fails in field 2. Counts are of the chosen fields, so "1 5816500 6435000 7"
// through 2- has 3. Empty fields at the end are not counted, though one more value after them
// makes them count: "5816500;6435000;;" has two fields, the same with a 1 appended has four. Echo
// still writes the empty ones, so "1;;5816500;6435000;;" is followed by a further ';' and the
// sheet.
INSTANTIATE_TEST_SUITE_P(
    Find, SheetRecords,
    testing::Values(SheetRecordCase{Kind::find, "5816500 6435000", "6.179.12.20"},
                    SheetRecordCase{Kind::find, "5816000 6434400", "6.179.12.20"},  // on the frame: north and east
                    SheetRecordCase{Kind::find, "5816000 6434400", "6.179.12.4", LineKind::answer, {}, "5000"},
                    SheetRecordCase{Kind::find, "5816000 6434400", "6.179.12.20.3.3", LineKind::answer, {}, "1:500"},
                    SheetRecordCase{Kind::find, "5816500;6435000,5", "5816500;6435000,5;6.179.12.20", LineKind::answer,
                                    {.delimiter = ';', .decimalComma = true, .echo = true}},
                    SheetRecordCase{Kind::find, "# sheet list", "# sheet list", kCopied},
                    SheetRecordCase{Kind::find, "5816500", "ERROR Missing fields: 1 fields, 2 expected (X Y)", kFailed},
                    SheetRecordCase{Kind::find, "1 2 3", "ERROR Extra fields: 3 fields, 2 expected (X Y)", kFailed},
                    SheetRecordCase{Kind::find, "4919999.99 6435000", "ERROR Point outside the sheet index", kFailed},
                    SheetRecordCase{Kind::find, "5816500 6331999", "ERROR Point outside the sheet index", kFailed},
                    SheetRecordCase{Kind::find, "5816500 6435000,5",
                                    "ERROR EInOutError: Invalid numeric input in field 2 (a decimal comma: write a "
                                    "point, or use --decimal-comma)",
                                    kFailed},
                    SheetRecordCase{Kind::find, "1e999 6435000", "ERROR EOverflow: Floating point overflow in field 1", kFailed},
                    // The usual mistakes, with a hint.
                    SheetRecordCase{Kind::find, "6435000 5816500",
                                    "ERROR Point outside the sheet index (X and Y swapped? X is the northing)", kFailed},
                    SheetRecordCase{Kind::find, "500000 400000",
                                    "ERROR Point outside the sheet index (PL-1992 coordinates? The index is PL-2000's)",
                                    kFailed},
                    SheetRecordCase{Kind::find, "6200000 6435000", "ERROR Point outside the sheet index", kFailed},
                    SheetRecordCase{Kind::find, "5816123.45 434567.89", "ERROR Point outside the sheet index" + kNoZone,
                                    kFailed},
                    SheetRecordCase{Kind::find, "5816123.45 332000", "ERROR Point outside the sheet index" + kNoZone,
                                    kFailed},
                    // Where no zone's digit puts Y in the index, or X is not the index's: no such hint.
                    SheetRecordCase{Kind::find, "5816123.45 234567.89", "ERROR Point outside the sheet index", kFailed},
                    SheetRecordCase{Kind::find, "5816123.45 668000", "ERROR Point outside the sheet index", kFailed},
                    SheetRecordCase{Kind::find, "5816123.45 1434567.89", "ERROR Point outside the sheet index", kFailed},
                    SheetRecordCase{Kind::find, "6216123.45 434567.89", "ERROR Point outside the sheet index", kFailed},
                    // Thousands separators, as a spreadsheet formats a number.
                    SheetRecordCase{Kind::find, "5\xc2\xa0" "816\xc2\xa0" "500;6435000",
                                    "ERROR EInOutError: Invalid numeric input in field 1 (a thousands separator: write "
                                    "the number without it)",
                                    kFailed, {.delimiter = ';'}},
                    // Chosen columns: the others hold any text; --echo writes every field.
                    SheetRecordCase{Kind::find, "1;5816000,25;6434000,5;s\xc5\x82up 1",
                                    "1;5816000,25;6434000,5;s\xc5\x82up 1;6.179.12.19.4.4", LineKind::answer,
                                    {.delimiter = ';', .decimalComma = true, .echo = true, .columns = columns("2,3")},
                                    "1:500"},
                    SheetRecordCase{Kind::find, "p1 6435000 5816500", "6.179.12.20", LineKind::answer,
                                    {.columns = columns("3,2")}},
                    SheetRecordCase{Kind::find, "1;;5816500;6435000;;", "1;;5816500;6435000;;;6.179.12.20",
                                    LineKind::answer, {.delimiter = ';', .echo = true, .columns = columns("3-4")}},
                    SheetRecordCase{Kind::find, "1;5816500", "ERROR Missing field 3: the record has 2 fields", kFailed,
                                    {.delimiter = ';', .columns = columns("2,3")}},
                    SheetRecordCase{Kind::find, "1 5816500 x", "ERROR EInOutError: Invalid numeric input in field 3",
                                    kFailed, {.columns = columns("2-3")}},
                    SheetRecordCase{Kind::find, "1 5816500 6435000 7", "ERROR Extra fields: 3 fields, 2 expected (X Y)",
                                    kFailed, {.columns = columns("2-")}},
                    SheetRecordCase{Kind::find, "a 1e999 6435000", "ERROR EOverflow: Floating point overflow in field 2",
                                    kFailed, {.columns = columns("2-")}},
                    SheetRecordCase{Kind::find, "5816500;;", "ERROR Empty field 2", kFailed, {.delimiter = ';'}},
                    SheetRecordCase{Kind::find, "5816500;6435000;;", "6.179.12.20", LineKind::answer, {.delimiter = ';'}},
                    SheetRecordCase{Kind::find, "5816500;6435000;;1", "ERROR Extra fields: 4 fields, 2 expected (X Y)",
                                    kFailed, {.delimiter = ';'}},
                    SheetRecordCase{Kind::find, ";;", ";;", kCopied, {.delimiter = ';'}},
                    SheetRecordCase{Kind::find, "\"\";6435000", "ERROR Empty field 1", kFailed, {.delimiter = ';'}},
                    // Quoted fields, as a spreadsheet writes them.
                    SheetRecordCase{Kind::find, "\"101\";\"pikieta; z komentarzem\";\"5816988,95\";\"6434165,13\"",
                                    "6.179.12.19", LineKind::answer,
                                    {.delimiter = ';', .decimalComma = true, .columns = columns("3,4")}},
                    SheetRecordCase{Kind::find, "101;5816988,95;6434165,13;\"opis; ze \"\"\xc5\x9bredn\"\"ikiem\"",
                                    "101;5816988,95;6434165,13;\"opis; ze \"\"\xc5\x9bredn\"\"ikiem\";6.179.12.19",
                                    LineKind::answer,
                                    {.delimiter = ';', .decimalComma = true, .echo = true, .columns = columns("2,3")}},
                    SheetRecordCase{Kind::find, "2;5817100;6435000;", "2;5817100;6435000;;6.179.12.15", LineKind::answer,
                                    {.delimiter = ';', .echo = true, .columns = columns("2,3")}},
                    SheetRecordCase{Kind::find, "\"5816500\" \"6435000\"", "6.179.12.20"},
                    SheetRecordCase{Kind::find, "\"5816500;6435000", "ERROR Unclosed quote in field 1", kFailed,
                                    {.delimiter = ';'}},
                    SheetRecordCase{Kind::find, "1;\"a\"b;5816500;6435000", "ERROR Text after the closing quote in field 2",
                                    kFailed, {.delimiter = ';', .columns = columns("3,4")}}));

INSTANTIATE_TEST_SUITE_P(
    Cross, SheetRecords,
    testing::Values(
        // Into the sheet north, then through a node and on east.
        SheetRecordCase{Kind::cross, "5816000 6434000 5818000 6438000",
                        "6.179.12.19 5816200.00 6434400.00 6.179.12.20 5817000.00 6436000.00 6.179.13.11 5817800.00 "
                        "6437600.00 6.179.13.12"},
        SheetRecordCase{Kind::cross, "5816500 6435000 5816600 6435100", "6.179.12.20"},  // within one sheet
        SheetRecordCase{Kind::cross, "5816500 6435000 5816500 6435000", "6.179.12.20"},  // A = B
        // Along a frame line, either way: the sheet north of it.
        SheetRecordCase{Kind::cross, "5816000 6434400 5816000 6436000", "6.179.12.20"},
        SheetRecordCase{Kind::cross, "5816000 6437000 5816000 6434000",
                        "6.179.13.16 5816000.00 6436000.00 6.179.12.20 5816000.00 6434400.00 6.179.12.19"},
        // Southward from a frame line: the sheet below it at once; ending on one: not the sheet beyond.
        SheetRecordCase{Kind::cross, "5817000 6435000 5816500 6435000", "6.179.12.20"},
        SheetRecordCase{Kind::cross, "5816500 6435000 5817000 6435000", "6.179.12.20"},
        // The dialogue's digits: the interpolated coordinate rounded from its 17 digits, half up.
        SheetRecordCase{Kind::cross, "5816999 6435000 5817003 6435001", "6.179.12.20 5817000.00 6435000.25 6.179.12.15"},
        SheetRecordCase{Kind::cross, "5816999 6435000 5817001 6435000.25",
                        "6.179.12.20 5817000.000 6435000.125 6.179.12.15", LineKind::answer, {.decimals = 3}},
        SheetRecordCase{Kind::cross, "5816999 6435000 5817001 6435000.25", "6.179.12.20 5817000.00 6435000.13 6.179.12.15"},
        SheetRecordCase{Kind::cross, "5816999;6435000;5817003;6435001",
                        "5816999;6435000;5817003;6435001;6.179.12.20;5817000,00;6435000,25;6.179.12.15",
                        LineKind::answer, {.delimiter = ';', .decimalComma = true, .echo = true}},
        SheetRecordCase{Kind::cross, "5816500 6435000 5816500", "ERROR Missing fields: 3 fields, 4 expected (xA yA xB yB)",
                        kFailed},
        SheetRecordCase{Kind::cross, "5816500 6435000 9920000 6435000", "ERROR Point B outside the sheet index", kFailed},
        SheetRecordCase{Kind::cross, "4000000 6435000 9920000 6435000", "ERROR Point A outside the sheet index", kFailed},
        SheetRecordCase{Kind::cross, "5816500 6667999 5816500 7400000", "ERROR A and B in different zones (6 and 7)",
                        kFailed},
        SheetRecordCase{Kind::cross, "5816500 6435000 5816500 x", "ERROR EInOutError: Invalid numeric input in field 4",
                        kFailed},
        SheetRecordCase{Kind::cross, "6435000 5816500 6435100 5816600",
                        "ERROR Point A outside the sheet index (X and Y swapped? X is the northing)", kFailed},
        SheetRecordCase{Kind::cross, "5816500 6435000 500000 400000",
                        "ERROR Point B outside the sheet index (PL-1992 coordinates? The index is PL-2000's)", kFailed}));

// Lines of more vertices, and rings.
INSTANTIATE_TEST_SUITE_P(
    Lines, SheetRecords,
    testing::Values(
        // The vertex on a frame line is the crossing between the sheets its segments lie in.
        SheetRecordCase{Kind::cross, "5816000.3 6429000.7 5817500 6430000.25 5818600.1 6433100.9",
                        "6.179.12.3 5817500.00 6430000.25 6.179.12.1 5818209.50 6432000.00 6.179.12.2",
                        LineKind::answer, {}, "5000"},
        // Through a vertex inside a sheet: nothing at the vertex.
        SheetRecordCase{Kind::cross, "5816200 6434600 5816500 6435000 5816800 6434700", "6.179.12.20"},
        // A vertex on a frame line, the line turning back: it stays in its sheet.
        SheetRecordCase{Kind::cross, "5816500 6435000 5817000 6435100 5816600 6435200", "6.179.12.20"},
        // Through a node at a vertex: the vertex, as stored, between the sheets.
        SheetRecordCase{Kind::cross, "5816500 6435000 5817000 6436000 5817500 6436500",
                        "6.179.12.20 5817000.000 6436000.000 6.179.13.11", LineKind::answer, {.decimals = 3}},
        // Segments of no length are skipped; a line of one point is that point's sheet.
        SheetRecordCase{Kind::cross, "5816500 6435000 5816500 6435000 5817500 6435000 5817500 6435000",
                        "6.179.12.20 5817000.00 6435000.00 6.179.12.15"},
        SheetRecordCase{Kind::cross, "5816000 6434400 5816000 6434400 5816000 6434400", "6.179.12.20"},
        // A ring whose first vertex lies on a frame line closes with a crossing there.
        SheetRecordCase{Kind::cross, "5817000 6435000 5817500 6435500 5816500 6435500 5817000 6435000",
                        "6.179.12.15 5817000.00 6435500.00 6.179.12.20 5817000.00 6435000.00 6.179.12.15"},
        // ... and not where it starts and ends in one sheet, nor when the line is not closed.
        SheetRecordCase{Kind::cross, "5816500 6435000 5817500 6435500 5816500 6435500 5816500 6435000",
                        "6.179.12.20 5817000.00 6435250.00 6.179.12.15 5817000.00 6435500.00 6.179.12.20"},
        SheetRecordCase{Kind::cross, "5817000 6435000 5817500 6435500 5816500 6435500 5817000 6435000.01",
                        "6.179.12.15 5817000.00 6435500.00 6.179.12.20"},
        // A closed line of two vertices is a segment of no length.
        SheetRecordCase{Kind::cross, "5817000 6435000 5817000 6435000", "6.179.12.15"},
        SheetRecordCase{Kind::cross, "5816500;6435000;5817500;6435000;5817500;6436500",
                        "5816500;6435000;5817500;6435000;5817500;6436500;6.179.12.20;5817000,00;6435000,00;6.179.12.15;"
                        "5817500,00;6436000,00;6.179.13.11",
                        LineKind::answer, {.delimiter = ';', .decimalComma = true, .echo = true}},
        // Errors name the vertex, counted from 0 as the numbered crossings are; the count must be even.
        SheetRecordCase{Kind::cross, "5816500 6435000 5817500 6435000 5818500",
                        "ERROR Odd number of fields: 5 fields, pairs expected (x1 y1 x2 y2 ...)", kFailed},
        SheetRecordCase{Kind::cross, "5816500 6435000 5817500 6435000 6435000 5818500",
                        "ERROR Vertex 2 outside the sheet index (X and Y swapped? X is the northing)", kFailed},
        SheetRecordCase{Kind::cross, "5816500 6435000 5817500 6435000 5817500 7435000",
                        "ERROR Vertices 0 and 2 in different zones (6 and 7)", kFailed},
        SheetRecordCase{Kind::cross, "5816500 6435000 5817500 6435000 5817500 x",
                        "ERROR EInOutError: Invalid numeric input in field 6", kFailed},
        // Chosen columns: a line from field 3 to the last.
        SheetRecordCase{Kind::cross, "road 7 5816500 6435000 5817500 6435000 5817500 6436500",
                        "6.179.12.20 5817000.00 6435000.00 6.179.12.15 5817500.00 6436000.00 6.179.13.11",
                        LineKind::answer, {.columns = columns("3-")}},
        SheetRecordCase{Kind::cross, "road 7 5816500 6435000 5817500",
                        "ERROR Missing fields: 3 fields, 4 expected (xA yA xB yB)", kFailed, {.columns = columns("3-")}},
        SheetRecordCase{Kind::cross, "road 7 5816500 6435000 5817500 6435000 9",
                        "ERROR Odd number of fields: 5 fields, pairs expected (x1 y1 x2 y2 ...)", kFailed,
                        {.columns = columns("3-")}},
        SheetRecordCase{Kind::cross, "road 7 5816500 6435000 5817500 6435000 5817500 6435000 5817500 7435000",
                        "ERROR Vertices 0 and 3 in different zones (6 and 7)", kFailed, {.columns = columns("3-")}},
        // Numbered: each crossing after its vertex (v) or its segment's first vertex (s), from 0.
        SheetRecordCase{Kind::numbered, "5816000.3 6429000.7 5817500 6430000.25 5818600.1 6433100.9",
                        "6.179.12.3 v1 5817500.00 6430000.25 6.179.12.1 s1 5818209.50 6432000.00 6.179.12.2",
                        LineKind::answer, {}, "5000"},
        SheetRecordCase{Kind::numbered, "5817000 6435000 5817500 6435500 5816500 6435500 5817000 6435000",
                        "6.179.12.15 s1 5817000.00 6435500.00 6.179.12.20 v0 5817000.00 6435000.00 6.179.12.15"},
        SheetRecordCase{Kind::numbered, "5816500;6435000;5816500;6435000;5817500;6435000",
                        "6.179.12.20;s1;5817000.00;6435000.00;6.179.12.15", LineKind::answer, {.delimiter = ';'}},
        SheetRecordCase{Kind::numbered, "5816000 6434000 5818000 6438000",
                        "6.179.12.19 s0 5816200.00 6434400.00 6.179.12.20 s0 5817000.00 6436000.00 6.179.13.11 s0 "
                        "5817800.00 6437600.00 6.179.13.12"},
        SheetRecordCase{Kind::numbered, "5816500 6435000 5816500 6435000", "6.179.12.20"},
        // A vertex repeated on a frame line where the line turns back: no visit to the sheet beyond.
        SheetRecordCase{Kind::numbered, "5816500 6435000 5817500 6435000 5817500 6435000 5816500 6435500", "6.179.12.4",
                        LineKind::answer, {}, "5000"},
        SheetRecordCase{Kind::numbered, "5816500 6435000 9920000 6435000", "ERROR Point B outside the sheet index",
                        kFailed},
        // cross --sheet takes one segment a record.
        SheetRecordCase{Kind::piece, "5816500 6435000 5817500 6435000 5817500 6436500",
                        "ERROR Extra fields: 6 fields, 4 expected (xA yA xB yB): cross --sheet takes one segment a "
                        "record",
                        kFailed, {}, kSheet}));

// A list of columns of any length: a line of 17 vertices written Y first, read
// through 34 columns, is the same line as written X first.
TEST(SheetRecordColumns, TakeAListOfAnyLength) {
    // The same line is built in both orders, together with the column list that undoes the swap,
    // so that the two answers can be compared with each other and no expected text has to be
    // written out.
    std::string yFirst, xFirst, list;
    for (int k = 0; k < 17; ++k) {
        // The 17 points go 1600 m north and 2400 m east in all, which is enough to leave the first
        // sheet at 1:1000. If the line stayed in one sheet, a walk that mixed up the vertices
        // might still give the right answer.
        const std::string x = std::to_string(5816100 + 100 * k), y = std::to_string(6434100 + 150 * k);
        const std::string_view space = k == 0 ? "" : " ", comma = k == 0 ? "" : ",";
        // Puts Y of vertex k in field 2k + 1 and X in field 2k + 2, counted from 1.
        yFirst.append(space).append(y).append(" ").append(x);
        xFirst.append(space).append(x).append(" ").append(y);
        // Names the X field before the Y field, so the list begins 2,1,4,3 and ends 34,33. The
        // order of the list, not that of the record, decides which value is taken as X.
        list.append(comma).append(std::to_string(2 * k + 2)).append(",").append(std::to_string(2 * k + 1));
    }
    const RecordFormat chosen{.columns = columns(list)};
    // Without a column list the fields are read in the order they stand in.
    const RecordFormat own{};
    // Two buffers, since both answers are needed side by side at the end.
    TextBuffer fromColumns, fromOwn;
    const sheets::Scale scale = *sheets::scaleFrom("1:1000");
    EXPECT_EQ(CrossAnswerer(chosen, scale).answerLine(yFirst, fromColumns), LineKind::answer);
    EXPECT_EQ(CrossAnswerer(own, scale).answerLine(xFirst, fromOwn), LineKind::answer);
    // Equal texts mean the same sheets in the same order, and the same crossings to the last
    // written digit.
    EXPECT_EQ(fromColumns.view(), fromOwn.view());
    EXPECT_NE(fromOwn.view().find(' '), std::string_view::npos);  // a walk across sheets, not one sheet
}

// The answer is the part of the segment inside the frame, from A's side to B's. In the second row
// X grows by 3000 and Y by 4000: X reaches 5816000 after a third, at Y 6435333.33, and Y reaches
// 6436000 halfway, at X 5816500. The north and east frame lines count as inside here, so a segment
// that just touches the north-west corner gives that node twice, not OUTSIDE. OUTSIDE is an
// ordinary answer, while a segment in another zone than the sheet is a failed record.
INSTANTIATE_TEST_SUITE_P(
    Piece, SheetRecords,
    testing::Values(
        SheetRecordCase{Kind::piece, "5816500 6435000 5817500 6436100", "5816500.00 6435000.00 5817000.00 6435550.00",
                        LineKind::answer, {}, kSheet},
        SheetRecordCase{Kind::piece, "5815000 6434000 5818000 6438000", "5816000.00 6435333.33 5816500.00 6436000.00",
                        LineKind::answer, {}, kSheet},
        // Reversed: the same part, from B's side.
        SheetRecordCase{Kind::piece, "5818000 6438000 5815000 6434000", "5816500.00 6436000.00 5816000.00 6435333.33",
                        LineKind::answer, {}, kSheet},
        SheetRecordCase{Kind::piece, "5816000 6434000 5816000 6437000", "5816000.00 6434400.00 5816000.00 6436000.00",
                        LineKind::answer, {}, kSheet},  // along the south frame line: it is the sheet's
        SheetRecordCase{Kind::piece, "5815000 6433400 5818000 6436400", "5816000.00 6434400.00 5817000.00 6435400.00",
                        LineKind::answer, {}, kSheet},  // through the south-west corner: the node itself
        SheetRecordCase{Kind::piece, "5817500 6433900 5816500 6434900", "5817000.00 6434400.00 5816500.00 6434900.00",
                        LineKind::answer, {}, kSheet},  // in through the north-west corner
        SheetRecordCase{Kind::piece, "5817500 6434900 5816500 6433900", "5817000.00 6434400.00 5817000.00 6434400.00",
                        LineKind::answer, {}, kSheet},  // only touching it
        SheetRecordCase{Kind::piece, "5816500 6435000 5816600 6435100", "5816500.00 6435000.00 5816600.00 6435100.00",
                        LineKind::answer, {}, kSheet},
        SheetRecordCase{Kind::piece, "5810000 6434000 5810000 6434001", "OUTSIDE", LineKind::answer, {}, kSheet},
        SheetRecordCase{Kind::piece, "5816500 5435000 5816500 5435100", "ERROR A and B in zone 5, the sheet in zone 6",
                        kFailed, {}, kSheet}));

// A plain test that shares the table's name without clashing with it, because the parameterized
// suites are registered with a prefix, as in Find/SheetRecords. The buffer is emptied between the
// cases so that a comparison sees one header only.
TEST(SheetRecords, HeadersNameTheResultColumns) {
    TextBuffer out;
    // Without echo the names from the input are dropped and the result's own name stands alone,
    // matching answer lines that hold the result and no input fields.
    FindAnswerer(RecordFormat{}, sheets::Scale::s500).answerHeader("X Y", out);
    EXPECT_EQ(out.view(), "sheet");
    out.clear();
    // With echo the input's header is kept as it is and the new name is joined to it by the
    // format's delimiter, just as the sheets follow an echoed record.
    CrossAnswerer(RecordFormat{.delimiter = ';', .echo = true}, sheets::Scale::s500).answerHeader("xA;yA;xB;yB", out);
    EXPECT_EQ(out.view(), "xA;yA;xB;yB;sheets");
    out.clear();
    // No delimiter is set, so a blank joins the name. Six names pass as well as four: a line may
    // have more vertices than two, and the walk's varying number of results is covered by the one
    // name sheets.
    CrossAnswerer(RecordFormat{.echo = true}, sheets::Scale::s500).answerHeader("x1 y1 x2 y2 x3 y3", out);
    EXPECT_EQ(out.view(), "x1 y1 x2 y2 x3 y3 sheets");
    out.clear();
    // Columns choose what is read, not what is echoed: Nr and opis stay in the header although
    // just fields 2 and 3 are used.
    FindAnswerer(RecordFormat{.delimiter = ';', .echo = true, .columns = columns("2,3")}, sheets::Scale::s500)
        .answerHeader("Nr;X;Y;opis", out);
    EXPECT_EQ(out.view(), "Nr;X;Y;opis;sheet");
    out.clear();
    FindAnswerer(RecordFormat{.delimiter = ';', .columns = columns("2,3")}, sheets::Scale::s500).answerHeader("Nr;X;Y;opis", out);
    EXPECT_EQ(out.view(), "sheet");
    out.clear();
    // A piece is two points, so there are four result names, joined by the delimiter. They are the
    // answerer's own and owe nothing to a,b,c,d.
    PieceAnswerer(RecordFormat{.delimiter = ','}, *sheets::sheetFromId(kSheet)).answerHeader("a,b,c,d", out);
    EXPECT_EQ(out.view(), "xFrom,yFrom,xTo,yTo");
}

}  // namespace
}  // namespace naroze::sheets_tool
