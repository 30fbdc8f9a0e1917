#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/fields.h"
#include "records/wkt.h"
#include "seeded_random.h"
#include "sheets_tool/cover_records.h"
#include "sheets_tool/sheet_records.h"
#include "sheets_tool/wkt_records.h"

// GCC 12 takes the column list of a case's format, given by its default, for
// uninitialized where the cases are copied into the table (a false report).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace naroze {
namespace {

using records::LineKind;
using records::RecordFormat;
using records::TextBuffer;
using records::WktBase;
using records::WktGeometry;
using sheets_tool::WktAnswerer;
using sheets_tool::WktRows;

// ---- The reader: each type, the dimensions, parts and rings, and what it refuses.

struct WktCase {
    std::string text;
    std::string type;         // or the error, where `error`
    std::string parts;        // each part's vertex count, "2 5"; "" for none
    std::string first = "";   // the first vertex, "X Y" as the programs take it (the northing first)
    bool empty = false;
    bool error = false;
};

void PrintTo(const WktCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

std::string partsOf(const WktGeometry& g) {
    std::string parts;
    std::size_t begin = 0;
    for (const std::size_t end : g.partEnds) {
        if (!parts.empty()) parts += ' ';
        parts += std::to_string(end - begin);
        begin = end;
    }
    return parts;
}

class WktReading : public testing::TestWithParam<WktCase> {};

TEST_P(WktReading, GivesTheTypePartsAndVertices) {
    const WktCase& c = GetParam();
    WktGeometry g;
    std::string error;
    const bool read = records::readWkt(c.text, g, error);
    ASSERT_EQ(read, !c.error) << error;
    if (c.error) {
        EXPECT_EQ(error, c.type);
        return;
    }
    EXPECT_EQ(g.type, c.type);
    EXPECT_EQ(g.empty, c.empty);
    EXPECT_EQ(partsOf(g), c.parts);
    if (!c.first.empty()) {
        ASSERT_FALSE(g.vertices.empty());
        EXPECT_EQ(std::string(g.vertices[0].northingText) + " " + std::string(g.vertices[0].eastingText), c.first);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, WktReading,
    testing::Values(
        WktCase{"POINT (6435000.123456789 5816500.5)", "POINT", "1", "5816500.5 6435000.123456789"},
        WktCase{"point(6435000 5816500)", "POINT", "1", "5816500 6435000"},
        // The number grammar's forms, as the dialogue reads them.
        WktCase{"POINT (.5 +5.)", "POINT", "1", "+5. .5"},
        WktCase{"  LINESTRING (1 2, 3 4, 5 6)  ", "LINESTRING", "3", "2 1"},
        WktCase{"LineString(1 2,3 4)", "LINESTRING", "2"},
        WktCase{"MULTILINESTRING ((1 2, 3 4), (5 6, 7 8, 9 10))", "MULTILINESTRING", "2 3", "2 1"},
        // A ring is closed: the second one gets its first vertex again.
        WktCase{"POLYGON ((0 0, 1 0, 1 1, 0 0), (0.2 0.2, 0.3 0.2, 0.3 0.3))", "POLYGON", "4 4"},
        WktCase{"MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5), (5.1 5.1, 5.2 5.1, 5.2 5.2, 5.1 5.1)))",
                "MULTIPOLYGON", "4 4 4"},
        WktCase{"MULTIPOINT ((1 2), (3 4))", "MULTIPOINT", "1 1"},
        WktCase{"MULTIPOINT (1 2, 3 4)", "MULTIPOINT", "1 1"},
        // Z, M and ZM, apart from the word or joined to it; an older writer's untagged Z.
        WktCase{"POINT Z (6435000 5816500 101.25)", "POINT Z", "1", "5816500 6435000"},
        WktCase{"PointZ (6435000 5816500 101.25)", "POINT Z", "1"},
        WktCase{"POINT M (1 2 3)", "POINT M", "1"},
        WktCase{"LINESTRING ZM (1 2 3 4, 5 6 7 8)", "LINESTRING ZM", "2", "2 1"},
        WktCase{"MultiLineStringZM ((1 2 3 4, 5 6 7 8))", "MULTILINESTRING ZM", "2"},
        WktCase{"POLYGON Z ((0 0 1, 1 0 1, 1 1 1, 0 0 1))", "POLYGON Z", "4"},
        WktCase{"LINESTRING (1 2 3, 4 5 6)", "LINESTRING", "2"},
        WktCase{"LINESTRING (1 2, 4 5 6 7)", "LINESTRING", "2"}));

INSTANTIATE_TEST_SUITE_P(
    EmptyAndOthers, WktReading,
    testing::Values(WktCase{"LINESTRING EMPTY", "LINESTRING", "", "", true},
                    WktCase{"POINT Z EMPTY", "POINT Z", "", "", true},
                    WktCase{"MULTILINESTRING ((1 2, 3 4), EMPTY)", "MULTILINESTRING", "2", "", true},
                    WktCase{"POLYGON ((0 0, 1 0, 1 1, 0 0), EMPTY)", "POLYGON", "4", "", true},
                    // Curves and the other types are named, not read.
                    WktCase{"CIRCULARSTRING (1 2, 3 4, 5 6)", "CIRCULARSTRING", ""},
                    WktCase{"CompoundCurve Z ((1 2 3, 3 4 5))", "COMPOUNDCURVE Z", ""},
                    WktCase{"CURVEPOLYGON (CIRCULARSTRING (1 2, 3 4, 1 2))", "CURVEPOLYGON", ""},
                    WktCase{"MULTISURFACE (((0 0, 1 0, 1 1, 0 0)))", "MULTISURFACE", ""},
                    WktCase{"GEOMETRYCOLLECTION (POINT (1 2))", "GEOMETRYCOLLECTION", ""},
                    WktCase{"TRIANGLE ((0 0, 1 0, 1 1, 0 0))", "TRIANGLE", ""}));

INSTANTIATE_TEST_SUITE_P(
    Faults, WktReading,
    testing::Values(
        WktCase{"LINESTRING (1 2, 3 x)", "EInOutError: Invalid numeric input at part 0, vertex 1", "", "", false, true},
        WktCase{"MULTILINESTRING ((1 2, 3 4), (5 6, 7 8e))",
                "EInOutError: Invalid numeric input at part 1, vertex 1", "", "", false, true},
        WktCase{"POINT (1.2.3 2)", "EInOutError: Invalid numeric input at part 0, vertex 0", "", "", false, true},
        WktCase{"POINT (2 0x1F)", "EInOutError: Invalid numeric input at part 0, vertex 0", "", "", false, true},
        WktCase{"POINT (1e999 2)", "EOverflow: Floating point overflow at part 0, vertex 0", "", "", false, true},
        WktCase{"POINT Z (1 2 1e999)", "EOverflow: Floating point overflow at part 0, vertex 0", "", "", false, true},
        WktCase{"POINT Z (1 2)", "invalid WKT: 2 ordinates at part 0, vertex 0, POINT Z takes 3", "", "", false, true},
        WktCase{"LINESTRING ZM (1 2 3 4, 5 6 7)", "invalid WKT: 3 ordinates at part 0, vertex 1, LINESTRING ZM takes 4",
                "", "", false, true},
        WktCase{"POINT (1 2 3 4 5)", "invalid WKT: 5 ordinates at part 0, vertex 0, POINT takes 2 to 4", "", "", false,
                true},
        // A decimal comma is WKT's separator: the point has one ordinate.
        WktCase{"POINT (6435000,5 5816500)", "invalid WKT: 1 ordinates at part 0, vertex 0, POINT takes 2 to 4", "", "",
                false, true},
        WktCase{"LINESTRING (1 2, 3 4", "invalid WKT: ')' or ',' expected at its end", "", "", false, true},
        WktCase{"LINESTRING (1 2, 3 4) x", "invalid WKT: nothing more expected at character 23", "", "", false, true},
        WktCase{"LINESTRING ()", "invalid WKT: a number expected at character 13", "", "", false, true},
        WktCase{"LINESTRING 1 2", "invalid WKT: '(' expected at character 12", "", "", false, true},
        WktCase{"5816500 6435000", "not WKT: a geometry type expected", "", "", false, true},
        WktCase{"", "not WKT: a geometry type expected", "", "", false, true},
        WktCase{"0101000000000000000000F03F0000000000000040",
                "not WKT: a geometry type expected (hexadecimal WKB? --wkb N reads it)", "", "", false, true}));

// ---- The rows.

struct RowCase {
    WktRows rows;
    std::string line;
    std::string expected;
    LineKind kind = LineKind::rows;
    RecordFormat format = {.delimiter = ';'};
    std::size_t field = 2;
    std::string scale = "1:2000";
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class WktRowsTest : public testing::TestWithParam<RowCase> {};

TEST_P(WktRowsTest, AreTheRecordsRows) {
    const RowCase& c = GetParam();
    TextBuffer out;
    EXPECT_EQ(WktAnswerer(c.format, *sheets::scaleFrom(c.scale), c.field, c.rows, "\n").answerLine(c.line, out), c.kind);
    EXPECT_EQ(out.view(), c.expected);
}

constexpr WktRows kCross = WktRows::crossings;
constexpr WktRows kPieces = WktRows::pieces;
constexpr WktRows kSheet = WktRows::sheet;
constexpr LineKind kFailed = LineKind::failed;

// A line into the sheet north-east of its start, through a node and on east
// (cross --scale --vertex-numbers: 6.179.12.19 s0 5816200.00 6434400.00
// 6.179.12.20 s0 5817000.00 6436000.00 6.179.13.11 s0 5817800.00 6437600.00 6.179.13.12).
const std::string kLine = "LINESTRING (6434000 5816000, 6438000 5818000)";
// A ring whose first vertex lies on the frame line Y 6434400: it closes into its first sheet again
// (6.179.12.20 s2 5816650.00 6434400.00 6.179.12.19 v0 5816500.00 6434400.00 6.179.12.20).
const std::string kRing =
    "POLYGON ((6434400 5816500, 6434500 5816500, 6434500 5816700, 6434300 5816600, 6434400 5816500))";

INSTANTIATE_TEST_SUITE_P(
    Crossings, WktRowsTest,
    testing::Values(
        RowCase{kCross, "7;" + kLine + ";droga",
                "7;droga;0;s0;6.179.12.19;6.179.12.20;5816200.00;6434400.00;POINT (6434400.00 5816200.00)\n"
                "7;droga;0;s0;6.179.12.20;6.179.13.11;5817000.00;6436000.00;POINT (6436000.00 5817000.00)\n"
                "7;droga;0;s0;6.179.13.11;6.179.13.12;5817800.00;6437600.00;POINT (6437600.00 5817800.00)\n"},
        // The WKT first, in quotes as GDAL writes it; empty fields kept where they are.
        RowCase{kCross, "\"" + kLine + "\";;b;",
                ";b;;0;s0;6.179.12.19;6.179.12.20;5816200.00;6434400.00;POINT (6434400.00 5816200.00)\n"
                ";b;;0;s0;6.179.12.20;6.179.13.11;5817000.00;6436000.00;POINT (6436000.00 5817000.00)\n"
                ";b;;0;s0;6.179.13.11;6.179.13.12;5817800.00;6437600.00;POINT (6437600.00 5817800.00)\n",
                LineKind::rows, {.delimiter = ';'}, 1},
        RowCase{kCross, "1;" + kRing,
                "1;0;s2;6.179.12.20;6.179.12.19;5816650.00;6434400.00;POINT (6434400.00 5816650.00)\n"
                "1;0;v0;6.179.12.19;6.179.12.20;5816500.00;6434400.00;POINT (6434400.00 5816500.00)\n"},
        // A vertex on a frame line: the crossing at the vertex, vN.
        RowCase{kCross, "1\tLINESTRING Z (6434000 5816500 10, 6434400 5816500 11, 6434800 5816500 12)",
                "1\t0\tv1\t6.179.12.19\t6.179.12.20\t5816500.000\t6434400.000\tPOINT (6434400.000 5816500.000)\n",
                LineKind::rows, {.delimiter = '\t', .decimals = 3}},
        // Decimal commas in x and y; the WKT keeps its points.
        RowCase{kCross, "1;LINESTRING (6434000 5816500, 6434800 5816501)",
                "1;0;s0;6.179.12.19;6.179.12.20;5816500,50;6434400,00;POINT (6434400.00 5816500.50)\n",
                LineKind::rows, {.delimiter = ';', .decimalComma = true}},
        // Parts and rings counted from 0, polygon by polygon, the exterior first.
        RowCase{kCross,
                "1;MULTIPOLYGON (((6434300 5816500, 6434500 5816500, 6434500 5816700, 6434300 5816500)), "
                "((6435000 5816900, 6435100 5816900, 6435100 5817100, 6435000 5816900), "
                "(6435010 5816950, 6435090 5816950, 6435090 5817050, 6435010 5816950)))",
                "1;0;s0;6.179.12.19;6.179.12.20;5816500.00;6434400.00;POINT (6434400.00 5816500.00)\n"
                "1;0;s2;6.179.12.20;6.179.12.19;5816600.00;6434400.00;POINT (6434400.00 5816600.00)\n"
                "1;1;s1;6.179.12.20;6.179.12.15;5817000.00;6435100.00;POINT (6435100.00 5817000.00)\n"
                "1;1;s2;6.179.12.15;6.179.12.20;5817000.00;6435050.00;POINT (6435050.00 5817000.00)\n"
                "1;2;s1;6.179.12.20;6.179.12.15;5817000.00;6435090.00;POINT (6435090.00 5817000.00)\n"
                "1;2;s2;6.179.12.15;6.179.12.20;5817000.00;6435050.00;POINT (6435050.00 5817000.00)\n"},
        RowCase{kCross, "1;MULTILINESTRING ((6435000 5816500, 6435100 5816600), (6434000 5816500, 6434800 5816500))",
                "1;1;s0;6.179.12.19;6.179.12.20;5816500.00;6434400.00;POINT (6434400.00 5816500.00)\n"},
        RowCase{kCross, "1;LINESTRING (6435000 5816500, 6435100 5816600)", ""},  // within one sheet: no row
        RowCase{kCross, "1;CIRCULARSTRING (6435000 5816500, 6435100 5816600, 6435200 5816500);x",
                "1;x;ERROR CIRCULARSTRING in field 2: cross --scale takes LINESTRING, MULTILINESTRING, POLYGON or "
                "MULTIPOLYGON",
                kFailed},
        RowCase{kCross, "1;POINT (6435000 5816500);x",
                "1;x;ERROR POINT in field 2: cross --scale takes LINESTRING, MULTILINESTRING, POLYGON or MULTIPOLYGON",
                kFailed},
        RowCase{kCross, "1;LINESTRING EMPTY;x", "1;x;ERROR LINESTRING EMPTY in field 2: no vertices to answer", kFailed},
        RowCase{kCross, "1;MULTILINESTRING ((6435000 5816500, 6435100 5816600), EMPTY)",
                "1;ERROR MULTILINESTRING with an EMPTY part in field 2: no vertices to answer", kFailed},
        RowCase{kCross, "1;LINESTRING (6435000 5816500, 6435100 58166OO)",
                "1;ERROR EInOutError: Invalid numeric input at part 0, vertex 1 in field 2", kFailed},
        RowCase{kCross, "1;LINESTRING (6435000 5816500)", "1;ERROR Part 0 has one vertex: a line needs two", kFailed},
        RowCase{kCross, "1;LINESTRING (6435000 5816500, 6435000 5816500)",
                "1;ERROR Part 0 has no length: all its vertices are one point", kFailed},
        RowCase{kCross, "1;MULTILINESTRING ((6435000 5816500, 6435100 5816600), (6435000 5816500, 5816600 6435100))",
                "1;ERROR Part 1, vertex 1 outside the sheet index (X and Y swapped? X is the northing)", kFailed},
        RowCase{kCross, "1;LINESTRING (6667999 5816500, 7400000 5816500)",
                "1;ERROR Part 0, vertex 1 in zone 7, vertex 0 in zone 6", kFailed},
        RowCase{kCross, "1", "1;ERROR Missing field 2: the record has 1 field", kFailed},
        RowCase{kCross, "# a comment", "# a comment", LineKind::copied}));

INSTANTIATE_TEST_SUITE_P(
    Pieces, WktRowsTest,
    testing::Values(
        // From vertex to crossing to crossing: vertices as written, crossings with the crossing rows' digits.
        RowCase{kPieces, "7;LINESTRING (6434000.0 5816000.000, 6438000 5818000);droga",
                "7;droga;0;6.179.12.19;LINESTRING (6434000.0 5816000.000,6434400.00 5816200.00)\n"
                "7;droga;0;6.179.12.20;LINESTRING (6434400.00 5816200.00,6436000.00 5817000.00)\n"
                "7;droga;0;6.179.13.11;LINESTRING (6436000.00 5817000.00,6437600.00 5817800.00)\n"
                "7;droga;0;6.179.13.12;LINESTRING (6437600.00 5817800.00,6438000 5818000)\n"},
        // A closed line is walked as a ring: its closing crossing ends its last piece; no piece of one point after it.
        RowCase{kPieces, "1;LINESTRING " + kRing.substr(9, kRing.size() - 10),
                "1;0;6.179.12.20;LINESTRING (6434400 5816500,6434500 5816500,6434500 5816700,6434400.00 5816650.00)\n"
                "1;0;6.179.12.19;LINESTRING (6434400.00 5816650.00,6434300 5816600,6434400.00 5816500.00)\n"},
        // A ring that ends in the sheet it starts in: one piece there, the last.
        RowCase{kPieces,
                "1;LINESTRING (6434300 5816500, 6434500 5816500, 6434500 5816700, 6434300 5816700, 6434300 5816500)",
                "1;0;6.179.12.20;LINESTRING (6434400.00 5816500.00,6434500 5816500,6434500 5816700,6434400.00 5816700.00)\n"
                "1;0;6.179.12.19;LINESTRING (6434400.00 5816700.00,6434300 5816700,6434300 5816500,6434400.00 5816500.00)\n"},
        // A crossing at a vertex stands for it; a repeated vertex is in the piece once.
        RowCase{kPieces,
                "1;LINESTRING (6434000 5816500, 6434200 5816500, 6434200 5816500, 6434400 5816500, 6434400 5816500, "
                "6434800 5816500, 6434800 5816500)",
                "1;0;6.179.12.19;LINESTRING (6434000 5816500,6434200 5816500,6434400.00 5816500.00)\n"
                "1;0;6.179.12.20;LINESTRING (6434400.00 5816500.00,6434800 5816500)\n"},
        RowCase{kPieces, "1;LINESTRING (6435000 5816500, 6435100 5816600, 6435200 5816500)",
                "1;0;6.179.12.20;LINESTRING (6435000 5816500,6435100 5816600,6435200 5816500)\n"},
        // A comma delimiter: the WKT written in quotes.
        // A comma delimiter and a WKT without quotes: cut at its first comma.
        RowCase{kPieces, "1,LINESTRING (6434000 5816500, 6434800 5816500)",
                "1,6434800 5816500),ERROR invalid WKT: ')' or ',' expected at its end in field 2 (a WKT holds commas: "
                "in quotes, or with -d ';')",
                kFailed, {.delimiter = ','}},
        RowCase{kPieces, "1;LINESTRING (6434000 5816500, 6434800 5816500)",
                "1;0;6.179.12.19;LINESTRING (6434000 5816500,6434400.00 5816500.00)\n"
                "1;0;6.179.12.20;LINESTRING (6434400.00 5816500.00,6434800 5816500)\n"}));

// A polygon's pieces: the polygon's number, the sheet, the area and the piece,
// its own vertices as written, the crossings and corners at --decimals.
const std::string kParcel =
    "POLYGON ((6434300.001 5816500, 6434500 5816500, 6434500 5816700, 6434300.001 5816700, 6434300.001 5816500))";

INSTANTIATE_TEST_SUITE_P(
    PolygonPieces, WktRowsTest,
    testing::Values(
        RowCase{kPieces, "1;" + kParcel + ";dz",
                "1;dz;0;6.179.12.19;19999.80;POLYGON ((6434400.00 5816700.00,6434300.001 5816700,6434300.001 "
                "5816500,6434400.00 5816500.00,6434400.00 5816700.00))\n"
                "1;dz;0;6.179.12.20;20000.00;POLYGON ((6434400.00 5816500.00,6434500 5816500,6434500 "
                "5816700,6434400.00 5816700.00,6434400.00 5816500.00))\n"},
        // A decimal comma in the area, points in the WKT; a comma delimiter puts the WKT in quotes.
        RowCase{kPieces, "1;" + kParcel,
                "1;0;6.179.12.19;19999,800;POLYGON ((6434400.000 5816700.000,6434300.001 5816700,6434300.001 "
                "5816500,6434400.000 5816500.000,6434400.000 5816700.000))\n"
                "1;0;6.179.12.20;20000,000;POLYGON ((6434400.000 5816500.000,6434500 5816500,6434500 "
                "5816700,6434400.000 5816700.000,6434400.000 5816500.000))\n",
                LineKind::rows, {.delimiter = ';', .decimalComma = true, .decimals = 3}},
        RowCase{kPieces, "1,\"" + kParcel + "\"",
                "1,0,6.179.12.19,19999.80,\"POLYGON ((6434400.00 5816700.00,6434300.001 5816700,6434300.001 "
                "5816500,6434400.00 5816500.00,6434400.00 5816700.00))\"\n"
                "1,0,6.179.12.20,20000.00,\"POLYGON ((6434400.00 5816500.00,6434500 5816500,6434500 "
                "5816700,6434400.00 5816700.00,6434400.00 5816500.00))\"\n",
                LineKind::rows, {.delimiter = ','}},
        // A hole in one sheet stays a hole of that sheet's piece.
        RowCase{kPieces,
                "2;POLYGON ((6434300 5816500, 6434500 5816500, 6434500 5816700, 6434300 5816700, 6434300 5816500), "
                "(6434420 5816550, 6434420 5816650, 6434480 5816650, 6434420 5816550))",
                "2;0;6.179.12.19;20000.00;POLYGON ((6434400.00 5816700.00,6434300 5816700,6434300 5816500,6434400.00 "
                "5816500.00,6434400.00 5816700.00))\n"
                "2;0;6.179.12.20;17000.00;POLYGON ((6434400.00 5816500.00,6434500 5816500,6434500 5816700,6434400.00 "
                "5816700.00,6434400.00 5816500.00),(6434420 5816550,6434420 5816650,6434480 5816650,6434420 "
                "5816550))\n"},
        // Parts are the polygons; vertices on a frame line keep their text in both sheets' pieces.
        RowCase{kPieces,
                "3;MULTIPOLYGON (((6435000 5816500, 6435100 5816500, 6435100 5816600, 6435000 5816500)), "
                "((6434400 5816600, 6434300 5816600, 6434400 5816700, 6434400 5816600)), "
                "((6434350 5816500, 6434450 5816500, 6434400 5816550, 6434350 5816500)))",
                "3;0;6.179.12.20;5000.00;POLYGON ((6435000 5816500,6435100 5816500,6435100 5816600,6435000 5816500))\n"
                "3;1;6.179.12.19;5000.00;POLYGON ((6434400 5816600,6434300 5816600,6434400 5816700,6434400 5816600))\n"
                "3;2;6.179.12.19;1250.00;POLYGON ((6434400 5816550,6434350 5816500,6434400.00 5816500.00,6434400 "
                "5816550))\n"
                "3;2;6.179.12.20;1250.00;POLYGON ((6434400.00 5816500.00,6434450 5816500,6434400 5816550,6434400.00 "
                "5816500.00))\n"},
        // A sheet wholly inside: its frame, corners only.
        RowCase{kPieces,
                "9;POLYGON ((7500350 5816200.5, 7500850 5816200.5, 7500850 5816560, 7500350 5816560, 7500350 "
                "5816200.5))",
                "9;0;7.179.21.16.1.3;3000.00;POLYGON ((7500400.00 5816500.00,7500400.00 5816560.00,7500350 "
                "5816560,7500350.00 5816500.00,7500400.00 5816500.00))\n"
                "9;0;7.179.21.16.1.4;24000.00;POLYGON ((7500400.00 5816500.00,7500800.00 5816500.00,7500800.00 "
                "5816560.00,7500400.00 5816560.00,7500400.00 5816500.00))\n"
                "9;0;7.179.21.16.2.3;3000.00;POLYGON ((7500800.00 5816500.00,7500850.00 5816500.00,7500850 "
                "5816560,7500800.00 5816560.00,7500800.00 5816500.00))\n"
                "9;0;7.179.21.16.3.1;12500.00;POLYGON ((7500400.00 5816250.00,7500400.00 5816500.00,7500350.00 "
                "5816500.00,7500350.00 5816250.00,7500400.00 5816250.00))\n"
                "9;0;7.179.21.16.3.2;100000.00;POLYGON ((7500800.00 5816250.00,7500800.00 5816500.00,7500400.00 "
                "5816500.00,7500400.00 5816250.00,7500800.00 5816250.00))\n"
                "9;0;7.179.21.16.4.1;12500.00;POLYGON ((7500800.00 5816500.00,7500800.00 5816250.00,7500850.00 "
                "5816250.00,7500850.00 5816500.00,7500800.00 5816500.00))\n"
                "9;0;7.179.21.16.3.3;2475.00;POLYGON ((7500400.00 5816250.00,7500350.00 5816250.00,7500350 "
                "5816200.5,7500400.00 5816200.50,7500400.00 5816250.00))\n"
                "9;0;7.179.21.16.3.4;19800.00;POLYGON ((7500800.00 5816250.00,7500400.00 5816250.00,7500400.00 "
                "5816200.50,7500800.00 5816200.50,7500800.00 5816250.00))\n"
                "9;0;7.179.21.16.4.3;2475.00;POLYGON ((7500800.00 5816250.00,7500800.00 5816200.50,7500850 "
                "5816200.5,7500850.00 5816250.00,7500800.00 5816250.00))\n",
                LineKind::rows, {.delimiter = ';'}, 2, "1:500"},
        // Failures: a hole in another zone than its exterior, a hole outside the index, no area, a bow tie
        // across frame lines.
        RowCase{kPieces,
                "4;POLYGON ((6667000 5816500, 6667900 5816500, 6667900 5816900, 6667000 5816500), "
                "(7400000 5816600, 7400001 5816600, 7400001 5816601, 7400000 5816600))",
                "4;ERROR Part 1, vertex 0 in zone 7, vertex 0 of part 0 in zone 6", kFailed},
        RowCase{kPieces,
                "6;MULTIPOLYGON (((6435000 5816500, 6435100 5816500, 6435100 5816600, 6435000 5816500)), "
                "((6435000 5816500, 6435100 5816500, 6435100 5816600, 6435000 5816500), "
                "(5816550 6435090, 5816550 6435095, 5816560 6435095, 5816550 6435090)))",
                "6;ERROR Part 2, vertex 0 outside the sheet index (X and Y swapped? X is the northing)", kFailed},
        RowCase{kPieces, "5;POLYGON ((6435000 5816500, 6435100 5816600, 6435200 5816700, 6435000 5816500))",
                "5;ERROR Part 0 has no area: its exterior encloses none", kFailed},
        RowCase{kPieces, "5;MULTIPOLYGON (((6435000 5816500, 6435100 5816500, 6435100 5816600, 6435000 5816500)), "
                         "((6435000 5816500, 6435100 5816600, 6435000 5816500)))",
                "5;ERROR Part 1 has no area: its exterior encloses none", kFailed},
        RowCase{kPieces, "7;MULTIPOLYGON (((6435000 5816500, 6435100 5816500, 6435100 5816600, 6435000 5816500)), "
                         "((6434700 5816700, 6434900 5816800, 6434900 5816700, 6434700 5816790, 6434700 5816700)))",
                "7;ERROR Part 1: rings that cross themselves or each other, or a hole outside the exterior (fix the "
                "geometry)",
                kFailed, {.delimiter = ';'}, 2, "1:500"}));

INSTANTIATE_TEST_SUITE_P(
    Find, WktRowsTest,
    testing::Values(RowCase{kSheet, "1;POINT (6435000 5816500);a;", "1;a;;6.179.12.20", LineKind::answer},
                    RowCase{kSheet, "POINT ZM (6434400 5816000 1 2);1", "1;6.179.12.20.3.3", LineKind::answer,
                            {.delimiter = ';'}, 1, "1:500"},
                    RowCase{kSheet, "1;POINT (5816500 6435000)",
                            "1;ERROR Point outside the sheet index (X and Y swapped? X is the northing)", kFailed},
                    RowCase{kSheet, "1;POINT EMPTY", "1;ERROR POINT EMPTY in field 2: no vertices to answer", kFailed},
                    RowCase{kSheet, "1;MULTIPOINT ((6435000 5816500))",
                            "1;ERROR MULTIPOINT in field 2: find takes POINT", kFailed},
                    RowCase{kSheet, "1;LINESTRING (6435000 5816500, 6435100 5816600)",
                            "1;ERROR LINESTRING in field 2: find takes POINT", kFailed}));

TEST(WktRowsTest, HeadersNameTheOtherColumnsAndTheRows) {
    const RecordFormat format{.delimiter = ';'};
    TextBuffer out;
    WktAnswerer(format, sheets::Scale::s2000, 2, kCross, "\n").answerHeader("id;WKT;name;", out);
    EXPECT_EQ(out.view(), "id;name;;part;vertex;sheet_from;sheet_to;x;y;wkt");
    out.clear();
    WktAnswerer(format, sheets::Scale::s2000, 1, kPieces, "\n").answerHeader("WKT;id", out);
    EXPECT_EQ(out.view(), "id;part;sheet;wkt");
    out.clear();
    WktAnswerer(format, sheets::Scale::s2000, 1, kSheet, "\n").answerHeader("WKT;id", out);
    EXPECT_EQ(out.view(), "id;sheet");
    // The pieces' columns follow the first record: a polygon's pieces have an area.
    const struct {
        WktRows rows;
        std::string first, header;
    } byFirst[] = {
        {kPieces, "POLYGON ((1 2, 3 4, 5 7, 1 2));1", "id;part;sheet;area;wkt"},
        {kPieces, "MULTIPOLYGON Z (((1 2 0, 3 4 0, 5 7 0, 1 2 0)));1", "id;part;sheet;area;wkt"},
        {kPieces, "MULTIPOLYGON (((1 2, 3 x)));1", "id;part;sheet;area;wkt"},  // failing, but a polygon
        {kPieces, "LINESTRING (1 2, 3 4);1", "id;part;sheet;wkt"},
        {kPieces, "", "id;part;sheet;wkt"},
        {kCross, "POLYGON ((1 2, 3 4, 5 7, 1 2));1", "id;part;vertex;sheet_from;sheet_to;x;y;wkt"},
    };
    for (const auto& c : byFirst) {
        out.clear();
        WktAnswerer(format, sheets::Scale::s2000, 1, c.rows, "\n").answerHeaderOf("WKT;id", c.first, out);
        EXPECT_EQ(out.view(), c.header) << c.first;
    }
}

// A WKT with the delimiter inside, in quotes, as a comma-separated export writes
// it: one field once the splitter keeps a quoted field whole.
TEST(WktRowsTest, QuotedWktWithTheDelimiterInside) {
    std::string_view probe[3];
    if (records::splitFields("\"a,b\",c", ',', probe, 2) != 2) {
        GTEST_SKIP() << "the record splitter does not keep a quoted field whole yet";
    }
    TextBuffer out;
    const RecordFormat format{.delimiter = ','};
    EXPECT_EQ(WktAnswerer(format, sheets::Scale::s2000, 2, kPieces, "\n")
                  .answerLine("1,\"LINESTRING (6434000 5816500, 6434800 5816500)\",\"a, b\"", out),
              LineKind::rows);
    EXPECT_EQ(out.view(),
              "1,\"a, b\",0,6.179.12.19,\"LINESTRING (6434000 5816500,6434400.00 5816500.00)\"\n"
              "1,\"a, b\",0,6.179.12.20,\"LINESTRING (6434400.00 5816500.00,6434800 5816500)\"\n");
    out.clear();
    EXPECT_EQ(WktAnswerer(format, sheets::Scale::s2000, 2, kCross, "\n")
                  .answerLine("1,\"LINESTRING (6434000 5816500, 6434800 5816500)\"", out),
              LineKind::rows);
    EXPECT_EQ(out.view(), "1,0,s0,6.179.12.19,6.179.12.20,5816500.00,6434400.00,\"POINT (6434400.00 5816500.00)\"\n");
}

// ---- The crossing rows against cross --scale --vertex-numbers on the same
// vertices, byte for byte, on seeded lines and rings with vertices on frame
// lines and nodes; the pieces against the plugin's reading of that answer.

std::string seventeen(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::vector<std::string> split(const std::string& s, char c) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t at = s.find(c, begin);
        parts.push_back(s.substr(begin, at - begin));
        if (at == std::string::npos) return parts;
        begin = at + 1;
    }
}

struct Expected {
    std::string crossings, pieces;
};

// The rows from the numbered answer `ID1 mark x y ID2 ...`, as the plugin reads it
// (qgis/naroze/walk.py): a piece from crossing to crossing through the vertices
// between, a repeated vertex once; a ring's closing crossing (v0 last) ends it,
// and a ring that ends in the sheet it starts in has one piece there, the last:
// its last piece, without its last vertex, then its first.
Expected fromNumberedAnswer(const std::string& answer, const std::vector<std::string>& east,
                            const std::vector<std::string>& north, const std::vector<std::pair<double, double>>& v) {
    const std::vector<std::string> f = split(answer, ' ');
    Expected e;
    std::string sheet = f[0], points = east[0] + " " + north[0];
    std::vector<std::pair<std::string, std::string>> pieces;  // (sheet, points)
    std::size_t done = 0;
    auto through = [&](std::size_t last) {
        for (std::size_t j = done + 1; j <= last; ++j) {
            if (v[j] != v[j - 1]) points += "," + east[j] + " " + north[j];
        }
        done = std::max(done, last);
    };
    for (std::size_t k = 1; k + 3 < f.size(); k += 4) {
        const std::string &mark = f[k], &x = f[k + 1], &y = f[k + 2], &to = f[k + 3];
        const std::size_t vertex = std::stoul(mark.substr(1));
        e.crossings += "r;0;" + mark + ";" + sheet + ";" + to + ";" + x + ";" + y + ";POINT (" + y + " " + x + ")\n";
        // A crossing at a vertex stands for it, and the vertices before it equal to it.
        if (mark[0] == 's') {
            through(vertex);
        } else {
            const std::size_t last = vertex == 0 ? v.size() - 1 : vertex;
            std::size_t before = last;
            while (before > done && v[before - 1] == v[last]) --before;
            through(before == done ? done : before - 1);
            done = last;
        }
        points += "," + y + " " + x;
        pieces.emplace_back(sheet, points);
        sheet = to;
        points = y + " " + x;
    }
    if (done < v.size() - 1) {
        through(v.size() - 1);
        if (!pieces.empty() && v.size() >= 3 && v.front() == v.back()) {
            points = points.substr(0, points.rfind(',')) + "," + pieces.front().second;
            pieces.erase(pieces.begin());
        }
        pieces.emplace_back(sheet, points);
    }
    for (const auto& [onSheet, text] : pieces) e.pieces += "r;0;" + onSheet + ";LINESTRING (" + text + ")\n";
    return e;
}

TEST(WktRowsTest, CrossingsAreTheNumberedAnswersAndPiecesFollowThem) {
    testing_support::SeededRandom random{20270102};
    const RecordFormat plain{};
    const RecordFormat delimited{.delimiter = ';'};
    int rings = 0, vertexCrossings = 0;
    for (int n = 0; n < 3000; ++n) {
        // Vertices near the frame lines of 6.179.12.20 and its neighbours, often on
        // them (multiples of 200 m), now and then repeated.
        const bool ring = random.chance(30);
        const std::size_t count = 2 + random.below(8);
        std::vector<std::pair<double, double>> v;
        for (std::size_t k = 0; k < count; ++k) {
            if (k > 0 && random.chance(10)) {
                v.push_back(v.back());
                continue;
            }
            const bool onGrid = random.chance(40);
            const double x = 5815000 + (onGrid ? 200.0 * static_cast<double>(random.below(16))
                                               : static_cast<double>(random.below(3'000'000)) / 1000.0);
            const double y = 6433000 + (onGrid ? 200.0 * static_cast<double>(random.below(24))
                                               : static_cast<double>(random.below(4'800'000)) / 1000.0 + 1e-7);
            v.emplace_back(x, y);
        }
        if (ring) v.push_back(v.front());
        if (std::all_of(v.begin(), v.end(), [&](const auto& w) { return w == v[0]; })) continue;
        std::vector<std::string> east, north;
        std::string numbers, wkt = ring && v.size() >= 4 ? "POLYGON ((" : "LINESTRING (";
        for (std::size_t k = 0; k < v.size(); ++k) {
            north.push_back(seventeen(v[k].first));
            east.push_back(seventeen(v[k].second));
            numbers += (k ? " " : "") + north[k] + " " + east[k];
            wkt += (k ? ", " : "") + east[k] + " " + north[k];
        }
        wkt += wkt.starts_with("POLYGON") ? "))" : ")";
        rings += wkt.starts_with("POLYGON");
        TextBuffer answer, crossings, pieces;
        ASSERT_EQ(sheets_tool::CrossAnswerer(plain, sheets::Scale::s2000, true).answerLine(numbers, answer),
                  LineKind::answer)
            << numbers;
        const std::string numbered(answer.view());
        vertexCrossings += numbered.find(" v") != std::string::npos;
        const Expected e = fromNumberedAnswer(numbered, east, north, v);
        const std::string record = "r;" + wkt;
        WktAnswerer(delimited, sheets::Scale::s2000, 2, kCross, "\n").answerLine(record, crossings);
        // A polygon's pieces are its cut; the ring's walk is a closed line's.
        std::string line = record;
        if (line.starts_with("r;POLYGON ((")) line = "r;LINESTRING (" + line.substr(12, line.size() - 13);
        WktAnswerer(delimited, sheets::Scale::s2000, 2, kPieces, "\n").answerLine(line, pieces);
        ASSERT_EQ(crossings.view(), e.crossings) << record << "\n" << numbered;
        ASSERT_EQ(pieces.view(), e.pieces) << record << "\n" << numbered;
    }
    EXPECT_GT(rings, 500);
    EXPECT_GT(vertexCrossings, 300);
}

// ---- cover --wkt: a geometry's sheets in one field. Each answer of a geometry
// without holes is also the cover of its parts as ring and line records (find's
// sheet for a point): the same ids in the same order for one part, the same ids
// for several; with holes, the exterior's cover less the sheets the holes hold.

struct CoverCase {
    std::string wkt;
    std::string expected;  // the ids, or the error
    std::string inHoles = "";  // with holes: the exterior's sheets that the holes leave out
    LineKind kind = LineKind::answer;
};

void PrintTo(const CoverCase& c, std::ostream* os) { *os << '"' << c.wkt << '"'; }

// The answer of the parts' records: find's sheet for a point, else cover's ids, each part's in turn.
std::vector<std::string> partCovers(const WktGeometry& g, std::size_t parts) {
    const RecordFormat plain{};
    std::vector<std::string> covers;
    for (std::size_t part = 0, begin = 0; part < parts; begin = g.partEnds[part++]) {
        std::string record;
        for (std::size_t k = begin; k < g.partEnds[part]; ++k) {
            if (k != begin) record += ' ';
            record += seventeen(g.vertices[k].x);
            record += ' ';
            record += seventeen(g.vertices[k].y);
        }
        TextBuffer out;
        const LineKind kind = g.base == WktBase::point
                                  ? sheets_tool::FindAnswerer(plain, sheets::Scale::s2000).answerLine(record, out)
                                  : sheets_tool::CoverAnswerer(plain, sheets::Scale::s2000).answerLine(record, out);
        EXPECT_EQ(kind, LineKind::answer) << record;
        covers.emplace_back(out.view());
    }
    return covers;
}

std::vector<std::string> sortedIds(const std::string& ids) {
    std::vector<std::string> sorted = split(ids, ' ');
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return sorted;
}

class WktCoverTest : public testing::TestWithParam<CoverCase> {};

TEST_P(WktCoverTest, IsTheRecordsSheetsInTheIndexsOrder) {
    const CoverCase& c = GetParam();
    const RecordFormat format{.delimiter = ';'};
    TextBuffer out;
    EXPECT_EQ(WktAnswerer(format, sheets::Scale::s2000, 2, WktRows::sheets, "\n").answerLine("7;" + c.wkt + ";dz", out),
              c.kind);
    EXPECT_EQ(out.view(), "7;dz;" + c.expected);
    if (c.kind != LineKind::answer) return;
    WktGeometry g;
    std::string error;
    ASSERT_TRUE(records::readWkt(c.wkt, g, error));
    const bool holes = !g.polygonEnds.empty() && g.polygonEnds.size() != g.partEnds.size();
    if (holes) {
        ASSERT_EQ(g.polygonEnds.size(), 1u) << "one polygon with holes";
        std::vector<std::string> exterior = split(partCovers(g, 1)[0], ' '), left;
        const std::vector<std::string> removed = c.inHoles.empty() ? std::vector<std::string>{} : split(c.inHoles, ' ');
        for (const std::string& id : exterior) {
            if (std::find(removed.begin(), removed.end(), id) == removed.end()) left.push_back(id);
        }
        EXPECT_EQ(left.size() + removed.size(), exterior.size()) << "each sheet in the holes is the exterior's";
        std::string ids;
        for (const std::string& id : left) {
            if (!ids.empty()) ids += ' ';
            ids += id;
        }
        EXPECT_EQ(ids, c.expected);
        return;
    }
    const std::vector<std::string> covers = partCovers(g, g.partEnds.size());
    if (covers.size() == 1) {
        EXPECT_EQ(covers[0], c.expected);
        return;
    }
    std::string all;
    for (const std::string& cover : covers) {
        if (!all.empty()) all += ' ';
        all += cover;
    }
    EXPECT_EQ(sortedIds(all), sortedIds(c.expected));
    EXPECT_EQ(split(c.expected, ' ').size(), sortedIds(c.expected).size()) << "each sheet once";
}

INSTANTIATE_TEST_SUITE_P(
    Cover, WktCoverTest,
    testing::Values(
        // Rows from the north, each west to east, whichever way the line runs.
        CoverCase{kLine, "6.179.13.11 6.179.13.12 6.179.12.19 6.179.12.20"},
        CoverCase{"LINESTRING (6438000 5818000, 6434000 5816000)", "6.179.13.11 6.179.13.12 6.179.12.19 6.179.12.20"},
        // The parts' sheets merged, each once: 6.179.12.20 is every part's.
        CoverCase{"MULTILINESTRING ((6435000 5816500, 6435100 5816600), (6434000 5816500, 6434800 5816500), "
                  "(6435500 5816500, 6435500 5817500))",
                  "6.179.12.15 6.179.12.19 6.179.12.20"},
        // A parcel holding the whole sheet 6.179.12.20 and reaching into its eight neighbours.
        CoverCase{"POLYGON ((6434300 5815900, 6436100 5815900, 6436100 5817100, 6434300 5817100, 6434300 5815900))",
                  "6.179.12.14 6.179.12.15 6.179.13.11 6.179.12.19 6.179.12.20 6.179.13.16 6.179.12.24 6.179.12.25 "
                  "6.179.13.21"},
        // A hole holding the whole sheet 6.179.12.20: the sheet is not the parcel's.
        CoverCase{"POLYGON ((6432900 5815100, 6437500 5815100, 6437500 5817900, 6432900 5817900, 6432900 5815100), "
                  "(6434350 5815950, 6436050 5815950, 6436050 5817050, 6434350 5817050, 6434350 5815950))",
                  "6.179.12.14 6.179.12.15 6.179.13.11 6.179.12.19 6.179.13.16 6.179.12.24 6.179.12.25 6.179.13.21",
                  "6.179.12.20"},
        // A hole within one sheet leaves it the parcel's.
        CoverCase{"POLYGON ((6434300 5815900, 6436100 5815900, 6436100 5817100, 6434300 5817100, 6434300 5815900), "
                  "(6435000 5816200, 6435500 5816200, 6435500 5816800, 6435000 5816200))",
                  "6.179.12.14 6.179.12.15 6.179.13.11 6.179.12.19 6.179.12.20 6.179.13.16 6.179.12.24 6.179.12.25 "
                  "6.179.13.21"},
        // Along the frame lines west and south of 6.179.12.20, and through its north-east corner: its sheet alone.
        CoverCase{"POLYGON ((6434400 5816000, 6435000 5816000, 6435000 5816500, 6434400 5816500, 6434400 5816000))",
                  "6.179.12.20"},
        CoverCase{"POLYGON ((6435000 5816500, 6436000 5817000, 6435000 5817000, 6435000 5816500))", "6.179.12.20"},
        // Polygons merged in the index's order, through the zones in each row.
        CoverCase{"MULTIPOLYGON (((6434300 5816500, 6434500 5816500, 6434500 5816700, 6434300 5816500)), "
                  "((7434450 5816200, 7434600 5816200, 7434600 5816300, 7434450 5816200)), "
                  "((7434450 5817200, 7434600 5817200, 7434600 5817300, 7434450 5817200)), "
                  "((6434450 5816200, 6434600 5816200, 6434600 5816300, 6434450 5816200)))",
                  "7.179.12.15 6.179.12.19 6.179.12.20 7.179.12.20"},
        // A point on a frame line: the sheet east of it, as find has it.
        CoverCase{"POINT (6434400 5816500)", "6.179.12.20"},
        CoverCase{"POINT Z (6434399.99 5816999.99 12)", "6.179.12.19"},
        // The failures as the other rows give them: one row, the other fields then the error.
        CoverCase{"POINT (5816500 6434400)", "ERROR Point outside the sheet index (X and Y swapped? X is the northing)",
                  "", LineKind::failed},
        CoverCase{"LINESTRING (6667999 5816500, 7400000 5816500)", "ERROR Part 0, vertex 1 in zone 7, vertex 0 in zone 6",
                  "", LineKind::failed},
        CoverCase{"POLYGON ((6434300 5816500, 6434500 5816500, 6434300 5816500))",
                  "ERROR Part 0 has no area: its exterior encloses none", "", LineKind::failed},
        CoverCase{"POLYGON ((6434300 5816500, 6434500 5816500, 6434500 5816700, 6434300 5816500), "
                  "(7434300 5816500, 7434500 5816500, 7434500 5816700, 7434300 5816500))",
                  "ERROR Part 1, vertex 0 in zone 7, vertex 0 of part 0 in zone 6", "", LineKind::failed},
        CoverCase{"POLYGON ((6434300 5816500, 6434500 58165OO, 6434300 5816700, 6434300 5816500))",
                  "ERROR EInOutError: Invalid numeric input at part 0, vertex 1 in field 2", "", LineKind::failed},
        CoverCase{"POLYGON EMPTY", "ERROR POLYGON EMPTY in field 2: no vertices to answer", "", LineKind::failed},
        CoverCase{"CIRCULARSTRING (6435000 5816500, 6435100 5816600, 6435200 5816500)",
                  "ERROR CIRCULARSTRING in field 2: cover takes POINT, LINESTRING, MULTILINESTRING, POLYGON or "
                  "MULTIPOLYGON",
                  "", LineKind::failed},
        CoverCase{"MULTIPOINT ((6435000 5816500))",
                  "ERROR MULTIPOINT in field 2: cover takes POINT, LINESTRING, MULTILINESTRING, POLYGON or MULTIPOLYGON",
                  "", LineKind::failed}));

TEST(WktCoverTest, HeaderIsTheOtherColumnsThenSheets) {
    TextBuffer out;
    WktAnswerer(RecordFormat{.delimiter = '\t'}, sheets::Scale::s2000, 2, WktRows::sheets, "\n")
        .answerHeader("id\tWKT\tname", out);
    EXPECT_EQ(out.view(), "id\tname\tsheets");
}

}  // namespace
}  // namespace naroze
