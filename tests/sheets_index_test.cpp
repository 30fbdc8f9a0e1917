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
    std::string id;
    std::string canonical;  // empty: not an id of the index
    int denominator = 0;
    Frame frame{};
};

void PrintTo(const IdCase& c, std::ostream* os) { *os << '"' << c.id << '"'; }

class SheetIds : public testing::TestWithParam<IdCase> {};

TEST_P(SheetIds, AreReadWrittenAndFramed) {
    const IdCase& c = GetParam();
    const std::optional<Sheet> sheet = sheetFromId(c.id);
    if (c.canonical.empty()) {
        EXPECT_FALSE(sheet.has_value()) << sheetId(*sheet);
        return;
    }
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
        IdCase{"6.9.07", "6.009.07", 10000, {4965000, 6388000, 4970000, 6396000}},
        IdCase{"6.009.7.1", "6.009.07.1", 5000, {4967500, 6388000, 4970000, 6392000}},   // north-west
        IdCase{"6.179.12.2", "6.179.12.2", 5000, {5817500, 6432000, 5820000, 6436000}},  // north-east
        IdCase{"6.179.12.3", "6.179.12.3", 5000, {5815000, 6428000, 5817500, 6432000}},  // south-west
        IdCase{"6.179.12.4", "6.179.12.4", 5000, {5815000, 6432000, 5817500, 6436000}},  // south-east
        IdCase{"6.179.12.01", "6.179.12.01", 2000, {5819000, 6428000, 5820000, 6429600}},
        IdCase{"6.179.12.05", "6.179.12.05", 2000, {5819000, 6434400, 5820000, 6436000}},
        IdCase{"6.179.12.21", "6.179.12.21", 2000, {5815000, 6428000, 5816000, 6429600}},
        IdCase{"6.179.12.25", "6.179.12.25", 2000, {5815000, 6434400, 5816000, 6436000}},
        IdCase{"6.179.12.20.1", "6.179.12.20.1", 1000, {5816500, 6434400, 5817000, 6435200}},
        IdCase{"6.179.12.20.4", "6.179.12.20.4", 1000, {5816000, 6435200, 5816500, 6436000}},
        IdCase{"5.0.0.25.1.4", "5.000.00.25.1.4", 500, {4920500, 5338800, 4920750, 5339200}},
        IdCase{"8.999.83.1", "8.999.83.1", 5000, {9917500, 8996000, 9920000, 9000000}},  // the last of the index
        IdCase{"7.000.00", "7.000.00", 10000, {4920000, 7332000, 4925000, 7340000}},
        // Not ids of the index.
        IdCase{"4.179.12", ""}, IdCase{"9.179.12", ""}, IdCase{"06.179.12", ""}, IdCase{"6.1000.12", ""},
        IdCase{"6.0179.12", ""}, IdCase{"6.179.012", ""}, IdCase{"6.179.84", ""}, IdCase{"6.179.12.26", ""},
        IdCase{"6.179.12.00", ""}, IdCase{"6.179.12.5", ""}, IdCase{"6.179.12.0", ""}, IdCase{"6.179.12.1.1", ""},
        IdCase{"6.179.12.20.5", ""}, IdCase{"6.179.12.20.1.1.1", ""}, IdCase{"6.179", ""}, IdCase{"6", ""},
        IdCase{"", ""}, IdCase{"6..12", ""}, IdCase{"6.179.12.", ""}, IdCase{".6.179.12", ""},
        IdCase{"6.+79.12", ""}, IdCase{"6.179.1a", ""}, IdCase{"6.179.12.020", ""}, IdCase{"6.179.12 ", ""},
        IdCase{"6,179,12", ""},
        IdCase{"6.179.83.2", ""},       // wholly past the zone's east end
        IdCase{"6.179.83.05.2", ""}));  // likewise

TEST(SheetIds, WrittenIdsReadBackAsTheSameSheet) {
    testing_support::SeededRandom r{5};
    for (int i = 0; i < 100000; ++i) {
        const Scale scale = static_cast<Scale>(r.below(5));
        const SheetSize size = sizeOf(scale);
        const int zone = kFirstZone + static_cast<int>(r.below(4));
        const Sheet sheet{zone, scale, static_cast<std::int64_t>(r.below(5000000 / size.x)),
                          static_cast<std::int64_t>(r.below((1000000 - kWestOffset) / size.y))};
        const std::string id = sheetId(sheet);
        ASSERT_EQ(sheetFromId(id), sheet) << id;
        const Frame f = frameOf(sheet);
        ASSERT_EQ(sheetAt(static_cast<double>(f.south), static_cast<double>(f.west), zone, scale), sheet) << id;
    }
}

TEST(SheetIndex, APointOnAFrameLineBelongsToTheSheetNorthOrEastOfIt) {
    constexpr double below = 5816000 - 1.0 / (1 << 29), left = 6434400 - 1.0 / (1 << 29);
    EXPECT_EQ(sheetId(sheetAt(5816000, 6434400, 6, Scale::s2000)), "6.179.12.20");
    EXPECT_EQ(sheetId(sheetAt(below, 6434400, 6, Scale::s2000)), "6.179.12.25");
    EXPECT_EQ(sheetId(sheetAt(5816000, left, 6, Scale::s2000)), "6.179.12.19");
    EXPECT_EQ(sheetId(sheetAt(below, left, 6, Scale::s2000)), "6.179.12.24");
    EXPECT_EQ(sheetId(sheetAt(5816999.999, 6435999.999, 6, Scale::s2000)), "6.179.12.20");
}

TEST(SheetIndex, ZonesAndTheEdgesOfTheIndex) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(zoneOf(4920000, 5332000), 5);
    EXPECT_EQ(zoneOf(9919999.99, 5999999.99), 5);
    EXPECT_EQ(zoneOf(5800000, 6000000), std::nullopt);  // the zone's first 332 km lie outside the index
    EXPECT_EQ(zoneOf(5800000, 6332000), 6);
    EXPECT_EQ(zoneOf(5800000, 8999999.99), 8);
    EXPECT_EQ(zoneOf(5800000, 9332000), std::nullopt);
    EXPECT_EQ(zoneOf(5800000, 4332000), std::nullopt);
    EXPECT_EQ(zoneOf(4919999.99, 6400000), std::nullopt);
    EXPECT_EQ(zoneOf(9920000, 6400000), std::nullopt);
    EXPECT_EQ(zoneOf(inf, 6400000), std::nullopt);
    EXPECT_EQ(zoneOf(5800000, -inf), std::nullopt);
    EXPECT_EQ(zoneOf(std::nan(""), 6400000), std::nullopt);
}

TEST(SheetIndex, Scales) {
    EXPECT_EQ(scaleFrom("1:10000"), Scale::s10000);
    EXPECT_EQ(scaleFrom("10000"), Scale::s10000);
    EXPECT_EQ(scaleFrom("1:5000"), Scale::s5000);
    EXPECT_EQ(scaleFrom("2000"), Scale::s2000);
    EXPECT_EQ(scaleFrom("1:1000"), Scale::s1000);
    EXPECT_EQ(scaleFrom("500"), Scale::s500);
    for (const char* bad : {"", "1:", "1:250", "0500", "1:500 ", "+500", "1:1:500", "5e2", "1/500", "25000"}) {
        EXPECT_EQ(scaleFrom(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace naroze::sheets
