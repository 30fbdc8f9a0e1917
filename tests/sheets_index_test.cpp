/*
 * Pins the sheet index to numbers written out by hand: ids against their frames, points against
 * their sheets and zones, text against scales, and hints against points outside the index. X is
 * the northing throughout and Y the easting, whose millions digit is the zone. A table drives one
 * parameterised test that reads an id, writes it back and compares its frame. A seeded test then
 * goes from sheet to id and back, and from a frame's corner to its sheet. The tests share no
 * state, so they may run in any order.
 */
#include "sheets/sheet_index.h"

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "seeded_random.h"

namespace naroze::sheets {
namespace {

struct IdCase {
    // As a user may type it: the row and column may lack their leading zeros, so 6.179.7 must come
    // back as 6.179.07.
    std::string id;
    std::string canonical;  // empty: not an id of the index
    int denominator = 0;
    // In metres, in the order south, west, north, east; left at its default for an id that must be
    // refused, where it is not compared.
    Frame frame{};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// IdCase; without it a failing case would be shown as raw bytes.
void PrintTo(const IdCase& c, std::ostream* os) { *os << '"' << c.id << '"'; }

class SheetIds : public testing::TestWithParam<IdCase> {};

TEST_P(SheetIds, AreReadWrittenAndFramed) {
    const IdCase& c = GetParam();
    const std::optional<Sheet> sheet = sheetFromId(c.id);
    if (c.canonical.empty()) {
        // The streamed part is evaluated only when the expectation fails, that is when there is a
        // sheet to dereference.
        EXPECT_FALSE(sheet.has_value()) << sheetId(*sheet);
        return;
    }
    // ASSERT rather than EXPECT: the lines below dereference the sheet, so the test must stop here
    // if the id was refused.
    ASSERT_TRUE(sheet.has_value());
    EXPECT_EQ(sheetId(*sheet), c.canonical);
    EXPECT_EQ(denominatorOf(sheet->scale), c.denominator);
    const Frame f = frameOf(*sheet);
    EXPECT_EQ(f.south, c.frame.south);
    EXPECT_EQ(f.west, c.frame.west);
    EXPECT_EQ(f.north, c.frame.north);
    EXPECT_EQ(f.east, c.frame.east);
}

INSTANTIATE_TEST_SUITE_P(
    OfEveryScale, SheetIds,
    testing::Values(
        IdCase{"6.179.12.20", "6.179.12.20", 2000, {5816000, 6434400, 5817000, 6436000}},
        IdCase{"6.179.12", "6.179.12", 10000, {5815000, 6428000, 5820000, 6436000}},
        IdCase{"6.179.7", "6.179.07", 10000, {5815000, 6388000, 5820000, 6396000}},
        IdCase{"6.96.07", "6.096.07", 10000, {5400000, 6388000, 5405000, 6396000}},  // the first row
        IdCase{"6.096.7.1", "6.096.07.1", 5000, {5402500, 6388000, 5405000, 6392000}},   // north-west
        IdCase{"6.179.12.2", "6.179.12.2", 5000, {5817500, 6432000, 5820000, 6436000}},  // north-east
        IdCase{"6.179.12.3", "6.179.12.3", 5000, {5815000, 6428000, 5817500, 6432000}},  // south-west
        IdCase{"6.179.12.4", "6.179.12.4", 5000, {5815000, 6432000, 5817500, 6436000}},  // south-east
        IdCase{"6.179.12.01", "6.179.12.01", 2000, {5819000, 6428000, 5820000, 6429600}},
        IdCase{"6.179.12.05", "6.179.12.05", 2000, {5819000, 6434400, 5820000, 6436000}},
        IdCase{"6.179.12.21", "6.179.12.21", 2000, {5815000, 6428000, 5816000, 6429600}},
        IdCase{"6.179.12.25", "6.179.12.25", 2000, {5815000, 6434400, 5816000, 6436000}},
        IdCase{"6.179.12.20.1", "6.179.12.20.1", 1000, {5816500, 6434400, 5817000, 6435200}},
        IdCase{"6.179.12.20.4", "6.179.12.20.4", 1000, {5816000, 6435200, 5816500, 6436000}},
        IdCase{"5.96.0.25.1.4", "5.096.00.25.1.4", 500, {5400500, 5338800, 5400750, 5339200}},
        IdCase{"8.255.41.2", "8.255.41.2", 5000, {6197500, 8664000, 6200000, 8668000}},  // the last of the index
        IdCase{"7.096.00", "7.096.00", 10000, {5400000, 7332000, 5405000, 7340000}},
        // Not ids of the index.
        IdCase{"4.179.12", ""}, IdCase{"9.179.12", ""}, IdCase{"06.179.12", ""}, IdCase{"6.1000.12", ""},
        IdCase{"6.0179.12", ""}, IdCase{"6.179.012", ""}, IdCase{"6.179.84", ""}, IdCase{"6.179.12.26", ""},
        IdCase{"6.179.12.00", ""}, IdCase{"6.179.12.5", ""}, IdCase{"6.179.12.0", ""}, IdCase{"6.179.12.1.1", ""},
        IdCase{"6.179.12.20.5", ""}, IdCase{"6.179.12.20.1.1.1", ""}, IdCase{"6.179", ""}, IdCase{"6", ""},
        IdCase{"", ""}, IdCase{"6..12", ""}, IdCase{"6.179.12.", ""}, IdCase{".6.179.12", ""},
        IdCase{"6.+79.12", ""}, IdCase{"6.179.1a", ""}, IdCase{"6.179.12.020", ""}, IdCase{"6.179.12 ", ""},
        IdCase{"6,179,12", ""},
        // Outside the index's band: rows 096 to 255, columns 00 to 41.
        IdCase{"6.095.10", ""}, IdCase{"6.0.0", ""}, IdCase{"6.256.10", ""}, IdCase{"8.999.83.1", ""},
        IdCase{"6.179.42", ""}, IdCase{"6.179.83.2", ""}, IdCase{"6.179.42.05.2", ""}));

TEST(SheetIds, WrittenIdsReadBackAsTheSameSheet) {
    testing_support::SeededRandom r{5};
    for (int i = 0; i < 100000; ++i) {
        // Relies on the five scales having the values 0 to 4; a scale added to the enumeration
        // needs a larger bound here to be drawn.
        const Scale scale = static_cast<Scale>(r.below(5));
        const SheetSize size = sizeOf(scale);
        const int zone = kFirstZone + static_cast<int>(r.below(4));
        // Rows are counted from kRowOrigin, not from the band's south edge, so the first valid row
        // is not 0; columns do start at 0 on the west edge.
        const std::int64_t firstRow = (kSouthEdge - kRowOrigin) / size.x;
        const Sheet sheet{zone, scale,
                          firstRow + static_cast<std::int64_t>(r.below(static_cast<std::uint64_t>((kNorthEdge - kSouthEdge) / size.x))),
                          static_cast<std::int64_t>(r.below(static_cast<std::uint64_t>((kEastOffset - kWestOffset) / size.y)))};
        const std::string id = sheetId(sheet);
        ASSERT_EQ(sheetFromId(id), sheet) << id;
        const Frame f = frameOf(sheet);
        // A sheet owns its south and west lines, so its south-west corner must lead back to the
        // sheet itself; the corner is in whole metres and converts to double exactly.
        ASSERT_EQ(sheetAt(static_cast<double>(f.south), static_cast<double>(f.west), zone, scale), sheet) << id;
    }
}

TEST(SheetIndex, APointOnAFrameLineBelongsToTheSheetNorthOrEastOfIt) {
    // Doubles of this size are 2^-30 apart, so 2^-29 is two steps below the line: the subtraction
    // is exact, and the point lies truly off the line.
    constexpr double below = 5816000 - 1.0 / (1 << 29), left = 6434400 - 1.0 / (1 << 29);
    EXPECT_EQ(sheetId(sheetAt(5816000, 6434400, 6, Scale::s2000)), "6.179.12.20");
    EXPECT_EQ(sheetId(sheetAt(below, 6434400, 6, Scale::s2000)), "6.179.12.25");
    EXPECT_EQ(sheetId(sheetAt(5816000, left, 6, Scale::s2000)), "6.179.12.19");
    // Crossing both lines moves one row south and one column west, from 20 to 24.
    EXPECT_EQ(sheetId(sheetAt(below, left, 6, Scale::s2000)), "6.179.12.24");
    EXPECT_EQ(sheetId(sheetAt(5816999.999, 6435999.999, 6, Scale::s2000)), "6.179.12.20");
}

TEST(SheetIndex, ZonesAndTheEdgesOfTheIndex) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(zoneOf(5400000, 5332000), 5);  // the south-west corner of zone 5
    EXPECT_EQ(zoneOf(6199999.99, 5667999.99), 5);
    EXPECT_EQ(zoneOf(5800000, 6331999.99), std::nullopt);  // west of the band
    EXPECT_EQ(zoneOf(5800000, 6332000), 6);
    EXPECT_EQ(zoneOf(5800000, 6668000), std::nullopt);  // the east edge belongs to no sheet of the index
    EXPECT_EQ(zoneOf(5800000, 8667999.99), 8);
    // Y of 9332000 and 4332000 would fit the band of a zone 9 or 4, but the zones are 5 to 8.
    EXPECT_EQ(zoneOf(5800000, 9332000), std::nullopt);
    EXPECT_EQ(zoneOf(5800000, 4332000), std::nullopt);
    EXPECT_EQ(zoneOf(5399999.99, 6400000), std::nullopt);
    EXPECT_EQ(zoneOf(6200000, 6400000), std::nullopt);
    // Four-figure rows would begin at 4920000 + 1000 * 5000 = 9920000, so this X still has a row
    // of three figures, 999, though the band ends at 255.
    EXPECT_EQ(zoneOf(9919999.99, 5999999.99), std::nullopt);  // in the rows of the ids, outside the band
    EXPECT_EQ(zoneOf(inf, 6400000), std::nullopt);
    EXPECT_EQ(zoneOf(5800000, -inf), std::nullopt);
    // NaN compares false with every number, so a range check that refuses only what is below or
    // above its limits would let it through.
    EXPECT_EQ(zoneOf(std::nan(""), 6400000), std::nullopt);
}

// The swapped and missing-zone hints are expected only where the suggested correction would land
// in the index, so their limits follow its half-open edges; the PL-1992 range includes both its
// ends.
TEST(SheetIndex, HintsForAPointOutsideTheIndex) {
    const std::string_view swapped = " (X and Y swapped? X is the northing)";
    const std::string_view planar = " (PL-1992 coordinates? The index is PL-2000's)";
    const std::string_view noZone = " (Y without its zone's digit? In PL-2000 Y begins with the zone: 6434567.89)";
    const struct {
        double x, y;
        std::string_view hint;
    } cases[] = {
        {6434000, 5816000, swapped},       // a point of 6.179.12 with X and Y exchanged
        {6668000, 5400000, std::string_view()},  // exchanged, on the edges that no sheet holds
        {6667999.99, 5400000, swapped},
        {500000, 400000, planar},
        {100000, 900000, planar},          // the PL-1992 range, its limits included
        {99999.99, 500000, std::string_view()},
        {500000, 900000.01, std::string_view()},
        {5816000, 7000000, std::string_view()},  // between the bands of zones 6 and 7: nothing to suggest
        {std::nan(""), 500000, std::string_view()},
        {5816123.45, 434567.89, noZone},  // a Y without its zone's digit 6
        {5400000, 332000, noZone},
        {5816123.45, 667999.99, noZone},
        {5816123.45, 668000, std::string_view()},  // no zone's digit puts it in the index
        {5816123.45, 99999.99, std::string_view()},
        {5399999.99, 434567.89, std::string_view()},
    };
    for (const auto& c : cases) EXPECT_EQ(outsideHint(c.x, c.y), c.hint) << c.x << " " << c.y;
}

TEST(SheetIndex, Scales) {
    EXPECT_EQ(scaleFrom("1:10000"), Scale::s10000);
    EXPECT_EQ(scaleFrom("10000"), Scale::s10000);
    EXPECT_EQ(scaleFrom("1:5000"), Scale::s5000);
    EXPECT_EQ(scaleFrom("2000"), Scale::s2000);
    EXPECT_EQ(scaleFrom("1:1000"), Scale::s1000);
    EXPECT_EQ(scaleFrom("500"), Scale::s500);
    // The text must match in full: no leading zero, sign, blank or exponent is tolerated, and
    // well-formed numbers such as 25000 are refused when the index has no such scale.
    for (const char* bad : {"", "1:", "1:250", "0500", "1:500 ", "+500", "1:1:500", "5e2", "1/500", "25000"}) {
        EXPECT_EQ(scaleFrom(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace naroze::sheets
