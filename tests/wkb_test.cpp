/*
 * Checks how geometries written as hexadecimal WKB are read, written and answered in rows. A small
 * writer, Wkb, builds the input independently of the tested code, and a table of sound and faulty
 * strings goes through records::readWkb. For the rows, one Shape is turned into both WKT and WKB,
 * WktAnswerer answers each, and decodedWkb and decodedWkt bring the two geometries to one text
 * form that can be compared. The last tests take the same route through records::runRecords, with
 * a very long record and with thousands of short ones.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_batch_system.h"
#include "records/record_stream.h"
#include "records/wkb.h"
#include "sheets_tool/wkt_records.h"

namespace naroze {
namespace {

using records::LineKind;
using records::RecordFormat;
using records::TextBuffer;
using records::WktBase;
using records::WktGeometry;
using sheets_tool::GeometryForm;
using sheets_tool::WktAnswerer;
using sheets_tool::WktRows;

// ---- A writer of WKB for the tests, apart from the programs' own.

struct Wkb {
    // Builds one hexadecimal string by appending, so calls must come in the order of the bytes:
    // start, then any counts, then points. start, word and points return the object, so a whole
    // geometry can be written as one chain ending in .hex. The byte order is fixed at construction
    // and holds for nested geometries too.
    explicit Wkb(bool bigEndian = false) : big(bigEndian) {}
    bool big;
    std::string hex;

    // Only the low eight bits of v are written, which is why word and number can pass a shifted
    // value without masking it. The digits are lower case, so the tests show that the reader takes
    // these as well as the upper-case ones that the programs write.
    void byte(unsigned v) {
        static const char* digits = "0123456789abcdef";
        hex += digits[(v >> 4) & 15];
        hex += digits[v & 15];
    }
    Wkb& word(std::uint32_t v) {
        // Big-endian takes the highest byte first. The value 2 comes out as 00000002 when big is
        // set and as 02000000 when it is not.
        for (int i = 0; i < 4; ++i) byte(big ? v >> (8 * (3 - i)) : v >> (8 * i));
        return *this;
    }
    void number(double d) {
        const std::uint64_t v = std::bit_cast<std::uint64_t>(d);
        for (int i = 0; i < 8; ++i) byte(static_cast<unsigned>(big ? v >> (8 * (7 - i)) : v >> (8 * i)));
    }
    // Every geometry opens with its own byte-order mark, 0 for big-endian or 1 for little-endian,
    // and a four-byte type. Members of a multi geometry need this start as well, so the tests call
    // it again for each of them.
    Wkb& start(std::uint32_t type) {
        byte(big ? 0 : 1);
        word(type);
        return *this;
    }
    // Points of `ordinates` doubles each, the easting and northing given, the rest 7.
    Wkb& points(const std::vector<double>& en, int ordinates = 2, bool counted = true) {
        // The count is of points, not doubles: four numbers in `en` give a count of 2. A POINT has
        // no count in WKB and passes counted = false. `en` must hold an even number of values, as
        // the loop reads en[k + 1] for each k.
        if (counted) word(static_cast<std::uint32_t>(en.size() / 2));
        for (std::size_t k = 0; k < en.size(); k += 2) {
            number(en[k]);
            number(en[k + 1]);
            for (int extra = 2; extra < ordinates; ++extra) number(7);
        }
        return *this;
    }
};

// A closed ring of four points: three corners and the first one again. The expected part count of
// 4 in the polygon cases comes from this.
const std::vector<double> kSquare = {6434000, 5816000, 6434100, 5816000, 6434100, 5816100, 6434000, 5816000};

// Two points. With two ordinates it is 1 + 4 + 4 + 2 * 16 = 41 bytes, or 82 digits; the error
// cases below rely on that length.
std::string linestring(std::uint32_t type, int ordinates, bool big = false) {
    Wkb w(big);
    return w.start(type).points({6434000, 5816000, 6434010.5, 5816020.25}, ordinates).hex;
}

// ---- The reader: each type, both byte orders, the dimensions, and what it refuses.

struct WkbCase {
    std::string name;
    std::string hex;
    std::string type;  // or the error's beginning
    std::string parts;  // each part's vertex count; polygons' ends after '|'
    bool empty = false;
    bool error = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of WkbCase.
// Without it a failing case would be shown as the raw bytes of the struct instead of its name.
void PrintTo(const WkbCase& c, std::ostream* os) { *os << c.name; }

// partEnds holds running ends, so each count is the difference from the end before: ends 4 and 8
// give "4 4". polygonEnds counts parts rather than vertices and is printed as it stands, so "4 4 4
// | 1 3" means that the first polygon has one ring and the second has the next two.
std::string partsOf(const WktGeometry& g) {
    std::string parts;
    std::size_t begin = 0;
    for (const std::size_t end : g.partEnds) {
        if (!parts.empty()) parts += ' ';
        parts += std::to_string(end - begin);
        begin = end;
    }
    if (!g.polygonEnds.empty()) {
        parts += " |";
        for (const std::size_t end : g.polygonEnds) parts += " " + std::to_string(end);
    }
    return parts;
}

std::vector<WkbCase> readingCases() {
    std::vector<WkbCase> cases;
    auto add = [&](std::string name, std::string hex, std::string type, std::string parts, bool empty = false) {
        cases.push_back({std::move(name), std::move(hex), std::move(type), std::move(parts), empty, false});
    };
    // A failing case keeps its expected message in the `type` field and leaves the parts empty;
    // the `error` flag tells the test which meaning applies.
    auto fails = [&](std::string name, std::string hex, std::string error) {
        cases.push_back({std::move(name), std::move(hex), std::move(error), "", false, true});
    };
    add("point", Wkb().start(1).points({6434000, 5816000}, 2, false).hex, "POINT", "1");
    add("point, big-endian", Wkb(true).start(1).points({6434000, 5816000}, 2, false).hex, "POINT", "1");
    add("linestring", linestring(2, 2), "LINESTRING", "2");
    add("linestring, big-endian", linestring(2, 2, true), "LINESTRING", "2");
    add("ISO Z", linestring(1002, 3), "LINESTRING Z", "2");
    add("ISO M", linestring(2002, 3), "LINESTRING M", "2");
    add("ISO ZM", linestring(3002, 4), "LINESTRING ZM", "2");
    add("extended Z", linestring(0x80000002u, 3), "LINESTRING Z", "2");
    add("extended ZM", linestring(0xC0000002u, 4), "LINESTRING ZM", "2");
    {
        Wkb w;
        // The 0x20000000 flag announces an SRID, which stands between the type and the point
        // count. A reader that did not step over it would take 2177 for the count.
        w.start(0x20000002u).word(2177);
        add("extended with an SRID", w.points({6434000, 5816000, 6434010, 5816020}).hex, "LINESTRING", "2");
    }
    {
        Wkb w;  // a ring left open is closed; a hole
        // The first ring has three points and does not return to its start. The reader adds the
        // closing vertex, so it counts 4, like the second ring, which is already closed and must
        // not get another.
        w.start(3).word(2).points({6434000, 5816000, 6434100, 5816000, 6434100, 5816100}).points(kSquare);
        add("polygon, its open ring closed", w.hex, "POLYGON", "4 4 | 2");
    }
    {
        Wkb w;
        w.start(6).word(2);
        w.start(3).word(1).points(kSquare);
        // The second member is ISO Z inside a plain multipolygon. Its points are 24 bytes long
        // against 16 in the first, so the reader must take the dimensions from each member's own
        // type and not from the outer one.
        w.start(1003).word(2).points(kSquare, 3).points(kSquare, 3);
        add("multipolygon, members of their own dimensions", w.hex, "MULTIPOLYGON", "4 4 4 | 1 3");
    }
    {
        Wkb w;
        w.start(5).word(2);
        w.start(2).points({1, 2, 3, 4});
        w.start(2).points({5, 6, 7, 8, 9, 10});
        add("multilinestring", w.hex, "MULTILINESTRING", "2 3");
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // WKB has no count in which a point could say that it is empty, so NaN for both ordinates
    // stands for it. No part is recorded then, and `empty` is set.
    add("POINT EMPTY as NaN", Wkb().start(1).points({nan, nan}, 2, false).hex, "POINT", "", true);
    add("LINESTRING EMPTY", Wkb().start(2).points({}).hex, "LINESTRING", "", true);
    {
        Wkb w;
        w.start(4).word(2);
        w.start(1).points({1, 2}, 2, false);
        w.start(1).points({nan, nan}, 2, false);
        // One empty member is enough to set `empty`, although the other point is still read and
        // counted as a part.
        add("multipoint with an empty point", w.hex, "MULTIPOINT", "1", true);
    }
    // A curve type is no reading error: the reader gives its name and no parts. The refusal comes
    // later, from WktAnswerer, which can then name the type in its message.
    add("a curve, named by its type", Wkb().start(8).points({1, 2, 3, 4, 5, 6}).hex, "CIRCULARSTRING", "");
    add("upper-case digits", "0101000000000000000000F03F0000000000000040", "POINT", "1");

    fails("odd digits", linestring(2, 2) + "0", "invalid WKB: an odd number of hexadecimal digits (83)");
    fails("not a digit", "01020000g0", "invalid WKB: 'g' at character 9 is not a hexadecimal digit");
    // Five characters is also an odd number of digits, but the message must name the blank, which
    // tells the user more. Character positions count from 1, while byte positions in the other
    // messages count from 0.
    fails("a blank", "01 02", "invalid WKB: ' ' at character 3 is not a hexadecimal digit");
    fails("WKT", "POINT (1 2)", "invalid WKB: 'P' at character 1 is not a hexadecimal digit (WKT? --wkt N reads it)");
    fails("empty", "", "invalid WKB: it ends within its geometry, at byte 0");
    // Sixty digits are 30 bytes. The header takes 9 and the first point 16, so the data stops 5
    // bytes into the second point's easting, and the position given is the end of the data.
    fails("cut short", linestring(2, 2).substr(0, 60), "invalid WKB: it ends within its geometry, at byte 30");
    // The count promises far more points than follow. The error stands at byte 9, just after the
    // byte order, type and count, where the first point would begin.
    fails("a count past its end", Wkb().start(2).word(0x7FFFFFFF).hex, "invalid WKB: it ends within its geometry, at byte 9");
    fails("bytes after it", linestring(2, 2) + "00", "invalid WKB: 1 bytes after its geometry");
    fails("byte order", "0201000000", "invalid WKB: byte order 2 at byte 0 (0 or 1)");
    fails("unknown type", Wkb().start(99).hex, "invalid WKB: geometry type 99");
    // 0x800003EA is the extended Z flag together with ISO type 1002, which says Z in both ways at
    // once. It is refused, with the whole number given in decimal.
    fails("ISO and extended flags both", Wkb().start(0x800003EAu).hex, "invalid WKB: geometry type 2147484650");
    {
        Wkb w;
        w.start(6).word(1);
        w.start(2).points({1, 2, 3, 4});
        // Byte 9 is where the member starts: the outer byte order, type and count take 1 + 4 + 4
        // bytes.
        fails("a member of another type", w.hex, "invalid WKB: a LINESTRING in a MULTIPOLYGON at byte 9");
    }
    fails("infinite", Wkb().start(2).points({1, 2, std::numeric_limits<double>::infinity(), 4}).hex,
          "invalid WKB: an ordinate that is not a finite number at part 0, vertex 1");
    // NaN means empty only in a point; in a line it is refused just as infinity is. Parts and
    // vertices count from 0 in the message, so vertex 1 is the second one.
    fails("NaN in a line", Wkb().start(2).points({1, 2, nan, nan}).hex,
          "invalid WKB: an ordinate that is not a finite number at part 0, vertex 1");
    return cases;
}

class WkbReading : public testing::TestWithParam<WkbCase> {};

TEST_P(WkbReading, GivesTheTypePartsAndVertices) {
    const WkbCase& c = GetParam();
    WktGeometry g;
    std::string error;
    const bool read = records::readWkb(c.hex, g, error);
    if (c.error) {
        EXPECT_FALSE(read);
        // The whole message is compared, its position included, so a change in the reader's
        // wording has to be made in the table too.
        EXPECT_EQ(error, c.type);
        return;
    }
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(g.type, c.type);
    EXPECT_EQ(partsOf(g), c.parts);
    EXPECT_EQ(g.empty, c.empty);
}

// The table's tests run under the suite name Table/WkbReading, so the plain TEST below can use the
// name WkbReading without clashing with the fixture.
INSTANTIATE_TEST_SUITE_P(Table, WkbReading, testing::ValuesIn(readingCases()));

TEST(WkbReading, TakesTheEastingFirstAndKeepsEveryBit) {
    // The northing is the next double above 5816020, so losing even the last bit would show. The
    // comparison is of bit patterns; x holds the northing and y the easting, the reverse of their
    // order in WKB.
    const double e = 6434010.123456789, n = std::nextafter(5816020.0, 6e6);
    for (const bool big : {false, true}) {
        WktGeometry g;
        std::string error;
        ASSERT_TRUE(records::readWkb(Wkb(big).start(1).points({e, n}, 2, false).hex, g, error)) << error;
        EXPECT_EQ(g.base, WktBase::point);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(g.vertices[0].x), std::bit_cast<std::uint64_t>(n));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(g.vertices[0].y), std::bit_cast<std::uint64_t>(e));
    }
}

TEST(WkbWriting, IsLittleEndianUpperCase) {
    TextBuffer out;
    records::appendWkbStart(out, records::kWkbPoint);
    records::appendWkbVertex(out, 1.0, -2.0);
    EXPECT_EQ(out.view(), "0101000000000000000000F03F00000000000000C0");
    WktGeometry g;
    std::string error;
    ASSERT_TRUE(records::readWkb(out.view(), g, error)) << error;
    EXPECT_EQ(g.vertices[0].y, 1.0);
    EXPECT_EQ(g.vertices[0].x, -2.0);
}

// ---- The rows: the same as the WKT's, field for field, and point for point the
// doubles that a reader of the WKT's digits gets.

// A geometry as polygons of rings (or one group of lines) of "E N" points.
struct Shape {
    // LINESTRING uses only groups[0][0]; POLYGON and MULTILINESTRING use only groups[0];
    // MULTIPOLYGON has one group for each polygon. The points stay text, so wktOf gives the digits
    // exactly as written and wkbOf gives the doubles they stand for.
    std::string type;  // LINESTRING, MULTILINESTRING, POLYGON or MULTIPOLYGON
    std::vector<std::vector<std::vector<std::string>>> groups;
};

std::string wktOf(const Shape& s) {
    auto points = [](const std::vector<std::string>& line) {
        std::string t = "(";
        for (std::size_t k = 0; k < line.size(); ++k) t += (k ? "," : "") + line[k];
        return t + ")";
    };
    auto group = [&](const std::vector<std::vector<std::string>>& lines) {
        std::string t = "(";
        for (std::size_t k = 0; k < lines.size(); ++k) t += (k ? "," : "") + points(lines[k]);
        return t + ")";
    };
    if (s.type == "LINESTRING") return s.type + " " + points(s.groups[0][0]);
    if (s.type == "POLYGON" || s.type == "MULTILINESTRING") return s.type + " " + group(s.groups[0]);
    std::string t = s.type + " (";
    for (std::size_t k = 0; k < s.groups.size(); ++k) t += (k ? "," : "") + group(s.groups[k]);
    return t + ")";
}

// The first strtod leaves `end` at the blank after the easting, and the second skips that blank
// and reads the northing. Both the WKB input and the decoding of WKT answers go through here, so
// digits become doubles in one way only.
std::vector<double> doublesOf(const std::vector<std::string>& line) {
    std::vector<double> en;
    for (const std::string& p : line) {
        char* end = nullptr;
        en.push_back(std::strtod(p.c_str(), &end));
        en.push_back(std::strtod(end, nullptr));
    }
    return en;
}

std::string wkbOf(const Shape& s) {
    Wkb w;
    if (s.type == "LINESTRING") return w.start(2).points(doublesOf(s.groups[0][0])).hex;
    auto polygon = [&](const std::vector<std::vector<std::string>>& rings) {
        w.start(3).word(static_cast<std::uint32_t>(rings.size()));
        for (const auto& ring : rings) w.points(doublesOf(ring));
    };
    if (s.type == "POLYGON") {
        polygon(s.groups[0]);
    } else if (s.type == "MULTILINESTRING") {
        w.start(5).word(static_cast<std::uint32_t>(s.groups[0].size()));
        for (const auto& line : s.groups[0]) w.start(2).points(doublesOf(line));
    } else {
        w.start(6).word(static_cast<std::uint32_t>(s.groups.size()));
        for (const auto& rings : s.groups) polygon(rings);
    }
    return w.hex;
}

// A WKB row's geometry decoded: its type, then each ring or line as its
// point count and points; the WKT's the same, its digits read by strtod.
std::string decodedWkb(const std::string& hex, std::string& failure) {
    std::vector<unsigned char> b;
    // A last odd digit would be left out here. Bytes are later taken with at(), so an answer that
    // is cut short throws and fails the test instead of reading past the end.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    if (hex.find_first_of("abcdef") != std::string::npos) failure = "lower-case digits";
    std::size_t at = 0;
    auto word = [&] {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t{b.at(at++)} << (8 * i);
        return v;
    };
    auto number = [&] {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t{b.at(at++)} << (8 * i);
        char text[40];
        // Seventeen significant digits tell any two different finite doubles apart, so equal text
        // means equal values.
        std::snprintf(text, sizeof text, "%.17g", std::bit_cast<double>(v));
        return std::string(text);
    };
    if (b.at(at++) != 1) failure = "not little-endian";
    const std::uint32_t type = word();
    std::string t = std::to_string(type);
    auto point = [&] {  // the easting, then the northing, in that order
        // The easting is read into a variable first because the operands of a chain of + may be
        // evaluated in either order, and each number() call moves `at` forward.
        const std::string easting = number();
        t += " " + easting + " " + number();
    };
    auto line = [&] {
        const std::uint32_t n = word();
        t += " [" + std::to_string(n) + "]";
        for (std::uint32_t k = 0; k < n; ++k) point();
    };
    if (type == 1) {
        point();
    } else if (type == 2) {
        line();
    } else {
        for (std::uint32_t r = word(); r > 0; --r) line();
    }
    if (at != b.size()) failure = "bytes after the geometry";
    return t;
}

// Gives the same text as decodedWkb: the type number, then each ring or line as its count in
// brackets and its points. A two-point line becomes "2 [2]" followed by four numbers.
std::string decodedWkt(std::string wkt) {
    std::string t = wkt.starts_with("POINT") ? "1" : wkt.starts_with("LINESTRING") ? "2" : "3";
    const std::size_t open = wkt.find('(');
    std::string body = wkt.substr(open);
    if (t == "1") body = body.substr(1, body.size() - 2);
    std::size_t at = 0;
    while (at < body.size()) {
        // Only a parenthesis that is not followed by another one opens a list of points. In
        // "((a,b),(c,d))" the outer one is passed over and the two inner ones are taken in turn.
        if (body[at] == '(' && (at + 1 < body.size() && body[at + 1] != '(')) {
            const std::size_t close = body.find(')', at);
            std::string points = body.substr(at + 1, close - at - 1), out;
            std::size_t n = 0;
            for (std::size_t p = 0; p <= points.size();) {
                // After the last point find gives npos, which min cuts to the length of the text;
                // p then becomes one more than that length and the loop ends.
                const std::size_t comma = std::min(points.find(',', p), points.size());
                const std::vector<double> en = doublesOf({points.substr(p, comma - p)});
                char text[80];
                std::snprintf(text, sizeof text, " %.17g %.17g", en[0], en[1]);
                out += text;
                ++n;
                p = comma + 1;
            }
            t += " [" + std::to_string(n) + "]" + out;
            at = close + 1;
        } else {
            ++at;
        }
    }
    // A point's parentheses were removed above, so the loop found no list and t is still just "1".
    if (t == "1") {
        const std::vector<double> en = doublesOf({body});
        char text[80];
        std::snprintf(text, sizeof text, " %.17g %.17g", en[0], en[1]);
        t += text;
    }
    return t;
}

// Gives one field more than there are delimiters, so text that ends in the delimiter has an empty
// last field, and empty text gives one empty field.
std::vector<std::string> fieldsOf(std::string_view row, char delimiter) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= row.size(); ++i) {
        if (i == row.size() || row[i] == delimiter) {
            fields.emplace_back(row.substr(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

// The order matters: the header test below takes shapes()[4], the parcel with a hole, by its
// index.
std::vector<Shape> shapes() {
    return {
        // Into the sheet north-east through a 1:2000 node and on east.
        {"LINESTRING", {{{"6434000 5816000", "6438000 5818000"}}}},
        // A closed line that ends in the sheet it starts in.
        {"LINESTRING", {{{"6434390 5816010", "6434410.25 5816010", "6434410.25 5816030.5", "6434390 5816030.5",
                          "6434390 5816010"}}}},
        // A closed line that starts on a frame line.
        {"LINESTRING", {{{"6434400 5816010", "6434410.25 5816010", "6434390 5816030.5", "6434400 5816010"}}}},
        {"MULTILINESTRING", {{{"6434000 5816000", "6434420.123456789 5816001"},
                              {"6434420.123456789 5816001", "6434380.5 5816500.75", "6434450 5817100"}}}},
        // A parcel on four 1:1000 sheets, a hole around their node.
        {"POLYGON", {{{"6419973 5809990", "6420027 5809991", "6420028.9867885932 5810009.0934588481",
                       "6419980 5810030", "6419973 5809990"},
                      {"6419995 5809995", "6419995 5810005", "6420005 5810005", "6420005 5809995",
                       "6419995 5809995"}}}},
        // Two polygons, one holding a whole 1:500 sheet, one on a frame line.
        {"MULTIPOLYGON", {{{"6419800 5809800", "6420200 5809800", "6420200 5810200", "6419800 5810200",
                            "6419800 5809800"}},
                          {{"6420250 5810000", "6420300 5810000", "6420300 5810050.000001", "6420250 5810000"}}}},
    };
}

struct RowsCase {
    WktRows rows;
    std::string scale;
    int decimals;
    char delimiter;
};

TEST(WkbRows, AreTheWktRowsWithTheWrittenDigitsDoubles) {
    const std::vector<RowsCase> cases = {
        {WktRows::crossings, "1:2000", 2, ';'}, {WktRows::crossings, "1:500", 17, '\t'},
        {WktRows::pieces, "1:1000", 2, ';'},    {WktRows::pieces, "1:500", 0, ','},
        {WktRows::pieces, "1:500", 17, '\t'},   {WktRows::sheets, "1:1000", 2, ';'},
    };
    int checked = 0;
    for (const RowsCase& c : cases) {
        RecordFormat format = {.delimiter = c.delimiter, .decimals = c.decimals};
        const sheets::Scale scale = *sheets::scaleFrom(c.scale);
        for (const Shape& s : shapes()) {
            SCOPED_TRACE(wktOf(s) + " at " + c.scale + ", " + std::to_string(c.decimals) + " decimals");
            // WKT holds commas, so it must be quoted in a comma-separated record. WKB is
            // hexadecimal digits alone and goes in without quotes.
            const std::string quote = c.delimiter == ',' ? "\"" : "";
            const std::string d(1, c.delimiter);
            TextBuffer wkt, wkb;
            const LineKind kind = WktAnswerer(format, scale, 2, c.rows, "\n")
                                      .answerLine("p" + d + quote + wktOf(s) + quote + d + "x", wkt);
            EXPECT_EQ(WktAnswerer(format, scale, 2, c.rows, "\n", GeometryForm::wkb)
                          .answerLine("p" + d + wkbOf(s) + d + "x", wkb),
                      kind);
            ASSERT_NE(kind, LineKind::failed) << wkt.view();
            const std::vector<std::string> a = fieldsOf(wkt.view(), '\n'), b = fieldsOf(wkb.view(), '\n');
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t r = 0; r < a.size(); ++r) {
                // Rows of sheets carry no geometry and must be equal as text. An empty entry is
                // what follows the last line end.
                if (c.rows == WktRows::sheets || a[r].empty()) {
                    EXPECT_EQ(a[r], b[r]);
                    continue;
                }
                std::vector<std::string> fa = fieldsOf(a[r], c.delimiter), fb = fieldsOf(b[r], c.delimiter);
                if (c.delimiter == ',') {  // the WKT is quoted, and holds the delimiter
                    const std::size_t q = a[r].find('"');
                    // The text before the quote ends in a comma, so its last field is empty and
                    // takes the geometry. For p,x,"AB" the quote is at 4 and the row is 8 long, so
                    // 8 - 4 - 2 = 2 characters are kept: AB.
                    fa = fieldsOf(a[r].substr(0, q), ',');
                    fa.back() = a[r].substr(q + 1, a[r].size() - q - 2);
                }
                ASSERT_EQ(fa.size(), fb.size()) << a[r] << "\n" << b[r];
                const std::string geometryA = fa.back(), geometryB = fb.back();
                fa.pop_back();
                fb.pop_back();
                EXPECT_EQ(fa, fb);
                std::string failure;
                // The WKB must hold the doubles of the digits that the WKT row shows, not the
                // unrounded ones: with 2 decimals, 6434420.123456789 has to come out as the double
                // nearest to 6434420.12.
                EXPECT_EQ(decodedWkb(geometryB, failure), decodedWkt(geometryA));
                EXPECT_EQ(failure, "");
                ++checked;
            }
        }
    }
    // Guards against loops that pass because they compared nothing. Five of the six row cases
    // carry geometries, over six shapes, so this asks for more than two decoded rows for each pair
    // on average.
    EXPECT_GT(checked, 60);
}

TEST(WkbRows, NameTheColumnWkbAndTheFaultsAsWktDoes) {
    RecordFormat format = {.delimiter = ';'};
    const sheets::Scale scale = *sheets::scaleFrom("1:1000");
    TextBuffer header;
    // The geometry column is the first of the input but goes to the end of the header, under the
    // name wkb; the remaining input column stays in front.
    WktAnswerer(format, scale, 1, WktRows::pieces, "\n", GeometryForm::wkb)
        .answerHeaderOf("geom;name", wkbOf(shapes()[4]) + ";a", header);
    EXPECT_EQ(header.view(), "name;part;sheet;area;wkb");
    // In a failed record the other fields are kept and the message takes the place of the answer.
    // "0102" is the byte order and one byte of the type, hence the end at byte 2.
    const std::vector<std::pair<std::string, std::string>> faults = {
        {"0102;a", "a;ERROR invalid WKB: it ends within its geometry, at byte 2 in field 1"},
        {Wkb().start(2).points({6434000, 5816000}).hex + ";a", "a;ERROR Part 0 has one vertex: a line needs two"},
        {Wkb().start(2).points({6434000, 5816000, 1, 2}).hex + ";a",
         "a;ERROR Part 0, vertex 1 outside the sheet index"},
        {Wkb().start(8).points({1, 2, 3, 4, 5, 6}).hex + ";a",
         "a;ERROR CIRCULARSTRING in field 1: cross --scale takes LINESTRING, MULTILINESTRING, POLYGON or MULTIPOLYGON"},
        {Wkb().start(3).word(0).hex + ";a", "a;ERROR POLYGON EMPTY in field 1: no vertices to answer"},
    };
    for (const auto& [line, expected] : faults) {
        TextBuffer out;
        EXPECT_EQ(WktAnswerer(format, scale, 1, WktRows::pieces, "\n", GeometryForm::wkb).answerLine(line, out),
                  LineKind::failed);
        EXPECT_EQ(out.view(), expected);
    }
}

// A commune's boundary of 40,000 vertices is a record of over 1 MiB in either
// form: it is cut as a parcel is, not refused as too long.
TEST(WkbRows, AGeometryOfManyVerticesIsAnswered) {
    std::vector<std::string> ring;
    constexpr int kVertices = 40000;
    for (int k = 0; k <= kVertices; ++k) {
        // The remainder makes the last angle 0 again, so the last point's text equals the first's
        // and the ring is closed exactly.
        const double a = 2 * 3.141592653589793 * (k % kVertices) / kVertices;
        char text[80];
        std::snprintf(text, sizeof text, "%.17g %.17g", 6420000 + 700 * std::cos(a), 5810000 + 700 * std::sin(a));
        ring.emplace_back(text);
    }
    const Shape commune{"POLYGON", {{ring}}};
    RecordFormat format = {.delimiter = '\t'};
    const sheets::Scale scale = *sheets::scaleFrom("1:1000");
    std::vector<std::string> answers;
    for (const GeometryForm form : {GeometryForm::wkt, GeometryForm::wkb}) {
        const std::string record = "c\t" + (form == GeometryForm::wkt ? wktOf(commune) : wkbOf(commune)) + "\n";
        // Makes sure that the record really is over the limit on line length. In WKB each point is
        // 32 digits, so 40,001 of them come to 1,280,032.
        ASSERT_GT(record.size(), records::kMaxLineLength);
        testing_support::FakeBatchSystem system;
        system.files["-"] = record;
        records::RecordOptions options;
        options.format = format;
        EXPECT_EQ(records::runRecords(options, "p", WktAnswerer(format, scale, 2, WktRows::pieces, "\n", form), system),
                  0)
            << system.errors;
        answers.push_back(system.output);
    }
    const std::vector<std::string> wkt = fieldsOf(answers[0], '\n'), wkb = fieldsOf(answers[1], '\n');
    ASSERT_GE(wkt.size(), 5u);  // four sheets about their node at least, and the end of the last row
    ASSERT_EQ(wkb.size(), wkt.size());
    for (std::size_t r = 0; r + 1 < wkt.size(); ++r) {
        std::vector<std::string> a = fieldsOf(wkt[r], '\t'), b = fieldsOf(wkb[r], '\t');
        ASSERT_EQ(a.size(), 5u);
        std::string failure;
        EXPECT_EQ(decodedWkb(b.back(), failure), decodedWkt(a.back()));
        a.pop_back();
        b.pop_back();
        EXPECT_EQ(a, b);
    }
}

// Thousands of parcels in runs long enough to be shared with the second
// thread, read again and again: their rows are those of one record at a time
// (a second thread ended after each run tore its buffers down twice in the
// Windows builds, a crash now and then).
TEST(WkbRows, RunsOfManyParcelsGiveTheRowsOfOneAtATime) {
    RecordFormat format = {.delimiter = '\t'};
    const sheets::Scale scale = *sheets::scaleFrom("1:500");
    std::string input, expected;
    for (int n = 0; n < 3000; ++n) {
        std::vector<std::string> ring;
        for (int k = 0; k <= 20; ++k) {
            // The radius swings between 24 and 30, and adding n to the phase gives each parcel its
            // own outline. The parcels lie in rows of 55, so their rows differ and a mix-up in
            // their order would show.
            const double a = 2 * 3.141592653589793 * (k % 20) / 20, r = 27.0 + 3.0 * std::sin(7 * a + n);
            char text[80];
            std::snprintf(text, sizeof text, "%.17g %.17g", 6420000.0 + 57.7 * (n % 55) + r * std::cos(a),
                          5810000.0 + 61.3 * (n / 55) + r * std::sin(a));
            ring.emplace_back(text);
        }
        const std::string line = "p" + std::to_string(n) + "\t" + wkbOf(Shape{"POLYGON", {{ring}}});
        input += line + "\n";
        TextBuffer rows;
        ASSERT_EQ(WktAnswerer(format, scale, 2, WktRows::pieces, "\n", GeometryForm::wkb).answerLine(line, rows),
                  LineKind::rows);
        // Nothing is added between the records' rows, as the joined text is compared with the
        // whole output of a run.
        expected += rows.view();
    }
    // A line holds 349 bytes of WKB, 698 digits, besides its name, tab and line end. The 3000
    // lines pass 2 MiB by less than one per cent, so fewer parcels or points would fail here.
    ASSERT_GT(input.size(), std::size_t{2} << 20);  // eight runs of 256 KiB at least
    for (int run = 0; run < 4; ++run) {
        // Each run starts with a new system and a new answerer, so its output begins empty and can
        // be compared whole.
        testing_support::FakeBatchSystem system;
        system.files["-"] = input;
        records::RecordOptions options;
        options.format = format;
        EXPECT_EQ(records::runRecords(options, "p", WktAnswerer(format, scale, 2, WktRows::pieces, "\n",
                                                                GeometryForm::wkb),
                                      system),
                  0)
            << system.errors;
        EXPECT_EQ(system.output, expected) << "run " << run;
    }
}

}  // namespace
}  // namespace naroze
