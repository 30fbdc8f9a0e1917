/*
 * Hands argument lists to parseSheetOptions through one helper, which returns the options or
 * nothing and stores the error's text in the caller's string. The first test takes lists that must
 * parse and looks at the chosen command, scale, sheet, inputs, record format and geometry field.
 * The second walks a table of lists that must be refused and compares the whole message. In the
 * first test one optional and one string are reused from case to case, so the checks of a case
 * have to stand before the next call of the helper.
 */
#include "sheets_tool/sheet_options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace naroze::sheets_tool {
namespace {

// Overwrites message on success too, so that a text left by an earlier parse does not turn up
// beside a later check.
std::optional<SheetOptions> parse(const std::vector<std::string_view>& arguments, std::string& message) {
    records::UsageError error;
    std::optional<SheetOptions> options = parseSheetOptions(arguments, error);
    message = error.message;
    return options;
}

TEST(SheetOptions, CommandsAndTheirOptions) {
    std::string message;
    // The scale is joined to its option by '=' here and stands as the next argument further down,
    // with or without the leading "1:". The delimiter is taken from the argument after -d. What is
    // left, "a.csv" and the lone "-", becomes the inputs in the order given.
    std::optional<SheetOptions> o = parse({"cross", "--scale=1:500", "-d", ";", "--echo", "a.csv", "-"}, message);
    // An assertion, not an expectation: the next lines dereference o, which must not happen where
    // the parse failed.
    ASSERT_TRUE(o) << message;
    // The word cross gives two commands: with --scale it is crossScale, with --sheet, in the next
    // case, crossSheet.
    EXPECT_EQ(o->command, Command::crossScale);
    EXPECT_EQ(o->scale, sheets::Scale::s500);
    EXPECT_EQ(o->records.format.delimiter, ';');
    EXPECT_TRUE(o->records.format.echo);
    EXPECT_EQ(o->records.inputs, (std::vector<std::string>{"a.csv", "-"}));

    o = parse({"cross", "--sheet", "6.179.7.3", "--decimals", "3"}, message);
    ASSERT_TRUE(o) << message;
    EXPECT_EQ(o->command, Command::crossSheet);
    // The id is compared after being written out again, so the typed 7 comes back with two digits,
    // as 07.
    EXPECT_EQ(sheets::sheetId(o->sheet), "6.179.07.3");
    EXPECT_EQ(o->records.format.decimals, 3);

    // cover lists a rectangle given as numbers, else reads records of rings and lines.
    o = parse({"cover", "--scale", "500", "--echo", "--columns", "2-", "parcels.csv"}, message);
    ASSERT_TRUE(o) << message;
    // The operands decide what cover does: a name that is no number, or no operand at all, means
    // records, while four numbers mean a rectangle. In the last of these cases "5816000,5" counts
    // as one of the four because --decimal-comma is given.
    EXPECT_EQ(o->command, Command::coverRecords);
    EXPECT_EQ(o->records.inputs, (std::vector<std::string>{"parcels.csv"}));
    o = parse({"cover", "--scale", "500"}, message);
    ASSERT_TRUE(o && o->command == Command::coverRecords) << message;
    o = parse({"cover", "--scale", "500", "--decimal-comma", "5816000,5", "6434400", "5817000", "6437000"}, message);
    ASSERT_TRUE(o && o->command == Command::cover) << message;

    // The ids of frame are kept as inputs, unconverted, so "bad" passes here. The id after --sheet
    // is different: the parser converts it, and the table below has 6.179.99 refused at this
    // stage.
    o = parse({"frame", "6.179.12", "bad"}, message);
    ASSERT_TRUE(o) << message;
    EXPECT_EQ(o->records.inputs, (std::vector<std::string>{"6.179.12", "bad"}));

    // No operand is given, so the case also shows that find can do without one, unlike frame,
    // which the table below refuses without an id.
    o = parse({"find", "--scale", "2000", "--header"}, message);
    ASSERT_TRUE(o) << message;
    EXPECT_EQ(o->command, Command::find);
    EXPECT_TRUE(o->records.header);

    // The word tab stands for the delimiter. One has to be set in this case, since --wkt without a
    // delimiter is a usage error.
    o = parse({"cross", "--scale", "2000", "-d", "tab", "--wkt", "3", "--pieces"}, message);
    ASSERT_TRUE(o) << message;
    EXPECT_EQ(o->wktField, 3u);
    EXPECT_TRUE(o->pieces);
    o = parse({"cover", "--scale", "2000", "-d", ";", "--wkb", "2"}, message);
    ASSERT_TRUE(o) << message;
    // The field number of --wkb lands in wktField as well; the flag wkb tells which of the two
    // forms the field holds.
    EXPECT_EQ(o->wktField, 2u);
    EXPECT_TRUE(o->wkb);
    o = parse({"find", "--scale", "2000", "-d", ";", "--wkt=1"}, message);
    ASSERT_TRUE(o) << message;
    EXPECT_EQ(o->wktField, 1u);
    // Each parse gives new options, so the --pieces of two cases before does not carry over.
    EXPECT_FALSE(o->pieces);

    // Help is accepted where a command would otherwise have to stand first.
    for (const char* help : {"--help", "-h"}) {
        o = parse({help}, message);
        ASSERT_TRUE(o && o->records.help) << help;
    }
    // The missing --scale, an error for find in the table below, does not matter once help is
    // asked for.
    o = parse({"find", "--help"}, message);
    ASSERT_TRUE(o && o->records.help);
    o = parse({"--version"}, message);
    ASSERT_TRUE(o && o->records.version);
}

// Rows with more than one thing wrong pin which complaint wins: cover with --wkt but no --scale is
// told of the scale. Column counts are checked while parsing when the list is closed: 2-6 names 5
// fields, which cannot be pairs, and 2-4 names 3, fewer than the 4 a line needs. An open list such
// as 2- has no count yet and passes, as the test above shows.
TEST(SheetOptions, UsageErrorsSayWhatIsWrong) {
    struct Case {
        // The views point at string literals, which live as long as the program, so a row may be
        // copied freely.
        std::vector<std::string_view> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{}, "a command is needed: frame, cover, find or cross"},
        {{"walk"}, "unknown command 'walk': frame, cover, find or cross"},
        {{"--scale", "500"}, "unknown command '--scale': frame, cover, find or cross"},
        {{"find"}, "find needs --scale S"},
        {{"find", "--scale", "1:250"}, "invalid scale '1:250': 1:10000, 1:5000, 1:2000, 1:1000 or 1:500"},
        {{"find", "--scale"}, "option '--scale' needs a value"},
        {{"find", "--scale", "500", "--sheet", "6.179.12"}, "find needs --scale S"},
        {{"cross"}, "cross needs either --scale S or --sheet ID"},
        {{"cross", "--scale", "500", "--sheet", "6.179.12"}, "cross needs either --scale S or --sheet ID"},
        {{"cross", "--sheet", "6.179.99"}, "ERROR Invalid sheet id (\"6.179.99\")"},
        {{"cross", "--sheet", "6.095.10"}, "ERROR Invalid sheet id (\"6.095.10\")"},  // below the index's band
        {{"frame", "--columns", "1", "6.179.12"}, "--header, --echo, --columns and --vertex-numbers are for find and cross, which read records"},
        {{"find", "--scale", "500", "--columns", "0"},
         "invalid column list '0': field numbers from 1 and ranges, joined by commas, such as 2,3 or 2-7 or 3-"},
        {{"find", "--scale", "500", "--columns", "2,x"},
         "invalid column list '2,x': field numbers from 1 and ranges, joined by commas, such as 2,3 or 2-7 or 3-"},
        {{"find", "--scale", "500", "--columns", "3-1"},
         "invalid column list '3-1': field numbers from 1 and ranges, joined by commas, such as 2,3 or 2-7 or 3-"},
        {{"find", "--scale", "500", "--columns", ""},
         "invalid column list '': field numbers from 1 and ranges, joined by commas, such as 2,3 or 2-7 or 3-"},
        {{"find", "--scale", "500", "--columns", "2,3,4"}, "--columns names 3 fields, 2 expected"},
        {{"cross", "--sheet", "6.179.12", "--columns", "2-7"}, "--columns names 6 fields, 4 expected"},
        {{"cross", "--scale", "500", "--columns", "2"}, "--columns names 1 field, at least 4 expected"},
        {{"cross", "--scale", "500", "--columns", "2-6"}, "--columns names 5 fields: a line takes pairs x y"},
        {{"cross", "--sheet", "6.179.12", "--vertex-numbers"}, "--vertex-numbers is for cross --scale"},
        {{"find", "--scale", "500", "--vertex-numbers"}, "--vertex-numbers is for cross --scale"},
        {{"cross", "--scale", "500", "--vertex-numbers=yes"}, "option '--vertex-numbers' takes no value"},
        {{"frame"}, "frame needs at least one sheet id"},
        {{"frame", "--scale", "500", "6.179.12"}, "frame takes sheet ids only; the id tells the scale"},
        {{"frame", "--header", "6.179.12"}, "--header, --echo, --columns and --vertex-numbers are for find and cross, which read records"},
        {{"cover", "--scale", "500", "1", "2", "3"},
         "cover needs --scale S and four numbers: x1 y1 x2 y2; records from a file named 1: ./1"},
        {{"cover", "--scale", "500", "2024"},
         "cover needs --scale S and four numbers: x1 y1 x2 y2; records from a file named 2024: ./2024"},
        {{"cover", "1", "2", "3", "4"}, "cover needs --scale S and four numbers: x1 y1 x2 y2"},
        {{"cover"}, "cover needs --scale S"},
        {{"cover", "--sheet", "6.179.12"}, "cover needs --scale S"},
        {{"cover", "--scale", "500", "--vertex-numbers"}, "--vertex-numbers is for cross --scale"},
        {{"cover", "--scale", "500", "--columns", "2-4"}, "--columns names 3 fields, at least 4 expected"},
        {{"cover", "--echo", "--scale", "500", "1", "2", "3", "4"},
         "--header, --echo, --columns and --vertex-numbers are for records, not for a rectangle; "
         "records from a file named 1: ./1"},
        {{"cover", "--scale", "500", "--header", "2024"},
         "--header, --echo, --columns and --vertex-numbers are for records, not for a rectangle; "
         "records from a file named 2024: ./2024"},
        {{"find", "--scale", "500", "--decimal-comma", "-d", ","}, "--decimal-comma cannot be used with ',' as the delimiter"},
        {{"find", "--scale", "500", "--bogus"}, "unknown option '--bogus'"},
        // A WKT field: for the records of find, cover and cross --scale, delimited, its coordinates its own.
        {{"cross", "--scale", "500", "--wkt", "1"}, "--wkt needs a delimiter (-d ';' or -d '\\t'; a WKT holds blanks)"},
        {{"cross", "--scale", "500", "-d", ";", "--pieces"},
         "--pieces needs --wkt N or --wkb N: the pieces are written as the geometry"},
        {{"cross", "--scale", "500", "--wkb", "1"}, "--wkb needs a delimiter (-d ';' or -d '\\t')"},
        {{"cross", "--scale", "500", "-d", ";", "--wkt", "1", "--wkb", "1"},
         "--wkt and --wkb: the geometry is in one field, in one form"},
        {{"cross", "--sheet", "6.179.12", "-d", ";", "--wkb", "1"}, "--wkb is for find, cover and cross --scale"},
        {{"cross", "--scale", "500", "-d", ";", "--wkb", "2", "--columns", "3,4"},
         "--wkb takes the coordinates from the WKB: --columns is not for it"},
        {{"cross", "--scale", "500", "-d", ";", "--wkb", "x"}, "invalid field 'x' for --wkb: a field number, counted from 1"},
        {{"find", "--scale", "500", "-d", ";", "--wkt", "1", "--pieces"}, "--pieces is for cross --scale --wkt N"},
        {{"cross", "--sheet", "6.179.12", "-d", ";", "--wkt", "1"}, "--wkt is for find, cover and cross --scale"},
        {{"frame", "--wkt", "1", "6.179.12"}, "--wkt is for find, cover and cross --scale"},
        {{"cover", "--scale", "500", "-d", ";", "--wkt", "1", "5600000", "6500000", "5600100", "6500100"},
         "--wkt is for find, cover and cross --scale"},
        {{"cover", "--scale", "500", "--wkt", "1"}, "--wkt needs a delimiter (-d ';' or -d '\\t'; a WKT holds blanks)"},
        {{"cover", "--scale", "500", "-d", ";", "--wkt", "1", "--pieces"}, "--pieces is for cross --scale --wkt N"},
        {{"cover", "-d", ";", "--wkt", "1"}, "cover needs --scale S"},
        {{"cross", "--scale", "500", "-d", ";", "--wkt", "2", "--columns", "3,4"},
         "--wkt takes the coordinates from the WKT: --columns is not for it"},
        {{"cross", "--scale", "500", "-d", ";", "--wkt", "0"}, "invalid field '0' for --wkt: a field number, counted from 1"},
        {{"cross", "--scale", "500", "-d", ";", "--wkt", "2x"}, "invalid field '2x' for --wkt: a field number, counted from 1"},
    };
    // Expectations, not assertions, in the loop: a row that fails does not keep the rows after it
    // from being tried.
    for (const Case& c : cases) {
        std::string message;
        EXPECT_FALSE(parse(c.arguments, message).has_value());
        // Has to follow the parse above, which fills message. The comparison is of the full text,
        // so a changed wording needs its row changed too.
        EXPECT_EQ(message, c.message);
    }
}

}  // namespace
}  // namespace naroze::sheets_tool
