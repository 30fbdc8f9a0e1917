// A polygon's pieces as cross --scale --wkt --pieces writes them, their areas
// against the exact model (reference/polygon_model.*): each sheet's area in
// rationals, the polygon's rounded, and the largest-remainder apportionment
// done here in integers, the rows' area texts compared digit for digit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include <gmpxx.h>
#include <gtest/gtest.h>

#include "records/record_format.h"
#include "reference/polygon_model.h"
#include "seeded_parcels.h"
#include "seeded_random.h"
#include "sheets/sheet_index.h"
#include "sheets_tool/wkt_records.h"
#include "test_counts.h"

namespace naroze {
namespace {

using reference::ModelRings;

// Seventeen significant digits bring a double back exactly when the text is read, so the program
// under test and the model work on the same coordinates.
std::string seventeen(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// Units of 10^-decimals as the rows print them: "12.34", "0.05", "17".
std::string unitsText(const mpz_class& units, int decimals) {
    const std::size_t d = static_cast<std::size_t>(decimals);
    std::string digits = units.get_str();
    if (d == 0) return digits;
    // Pads to at least one digit before the point: 5 units at 2 decimals become "005", cut into
    // "0" and "05". The digits are counted by text length, so units must not be negative, or the
    // minus sign would count as one.
    if (digits.size() <= d) digits = std::string(d + 1 - digits.size(), '0') + digits;
    return digits.substr(0, digits.size() - d) + "." + digits.substr(digits.size() - d);
}

// The sheets' printed areas, apportioned to the polygon's printed area by the largest remainder.
std::vector<mpz_class> apportioned(const std::vector<mpq_class>& areas, const mpz_class& total, int decimals) {
    mpz_class ten = 1;
    for (int i = 0; i < decimals; ++i) ten *= 10;
    std::vector<mpz_class> units;
    std::vector<mpq_class> remainders;
    mpz_class sum = 0;
    for (const mpq_class& a : areas) {
        const mpq_class scaled = a * ten;
        mpz_class floor;
        // Floor division of numerator by denominator, with no double in between: 12.345 at 2
        // decimals is 1234.5, so 1234 units and a remainder of exactly 1/2.
        mpz_fdiv_q(floor.get_mpz_t(), scaled.get_num_mpz_t(), scaled.get_den_mpz_t());
        units.push_back(floor);
        remainders.push_back(scaled - floor);
        sum += floor;
    }
    std::vector<std::size_t> order(areas.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorts indices, not areas, so the units stay in sheet order. The sort must be stable: of two
    // equal remainders the earlier sheet gets its unit first, and the expected rows depend on
    // that.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
    // Each sheet gets at most one unit more. Three sheets of 1/3 at 2 decimals have floors of 33,
    // 99 together; with a total of 100 the first becomes 34. The floors are never lowered, so the
    // total must be the rounded sum of the same areas.
    for (std::size_t i = 0; i < order.size() && sum < total; ++i) {
        units[order[i]] += 1;
        sum += 1;
    }
    return units;
}

std::vector<std::string> fieldsOf(const std::string& row) {
    std::vector<std::string> f;
    std::size_t begin = 0;
    // A plain split that knows no quotes. It suits these rows because the WKT in the last field
    // holds commas but no semicolon; empty fields are kept.
    for (std::size_t at; (at = row.find(';', begin)) != std::string::npos; begin = at + 1) {
        f.push_back(row.substr(begin, at - begin));
    }
    // The rest after the last delimiter is pushed even when empty, so the result has at least one
    // field and f[0] can be read in a failure message.
    f.push_back(row.substr(begin));
    return f;
}

// Star-shaped parcels about points near nodes, vertices now and then on frame
// lines, some with a hole, some large enough to hold whole sheets.
TEST(WktPieces, AreasOfSeededParcelsAreTheModelsApportioned) {
    testing_support::SeededRandom random{3301};
    const int denominators[] = {10000, 5000, 2000, 1000, 500};
    auto uniform = [&] { return random.unit(); };
    const long count = testing_support::scaledCount(1500);
    long checked = 0, split = 0;
    for (long i = 0; i < count; ++i) {
        const int denominator = denominators[i % 5];
        // Dereferenced without a check, so a denominator added to the list must be one that
        // scaleFrom accepts.
        const sheets::Scale scale = *sheets::scaleFrom("1:" + std::to_string(denominator));
        const sheets::SheetSize size = sheets::sizeOf(scale);
        const double sx = static_cast<double>(size.x), sy = static_cast<double>(size.y);
        const testing_support::ParcelCentre centre = testing_support::parcelCentre(random, size, 2);
        const double cx = centre.x, cy = centre.y;
        const bool large = random.chance(20);
        const double radius = large ? sx * (1.5 + 2 * uniform()) : sx * (0.05 + 1.5 * uniform());
        const int n = 3 + static_cast<int>(random.below(18));
        std::vector<double> angles;
        for (int k = 0; k < n; ++k) angles.push_back(6.283185307179586 * uniform());
        // Vertices taken in order of angle go round the centre once, which gives the star shape.
        // Without the sort the edges would cross at random and most rings would be dropped below.
        std::sort(angles.begin(), angles.end());
        std::vector<double> ring;
        double nearest = 1e300;
        for (const double a : angles) {
            const double r = radius * (large ? 0.85 + 0.15 * uniform() : 0.3 + 0.7 * uniform());
            // The smallest vertex distance, taken before rounding and snapping; it sets the hole's
            // size below.
            nearest = std::min(nearest, r);
            double x = std::round((cx + r * std::cos(a)) * 1000) / 1000, y = std::round((cy + r * std::sin(a)) * 1000) / 1000;
            // The nearest frame line in y, counted in whole sheets from 6332000. With sy at 1600,
            // y = 6434390 is 63.99 sheets away, rounded to 64, so gy is 6434400; being 10 off,
            // within 160, the vertex may be moved onto it.
            const double gy = std::round((y - 6'332'000) / sy) * sy + 6'332'000;
            if (std::fabs(y - gy) < 0.1 * sy && random.chance(25)) y = gy;
            ring.insert(ring.end(), {x, y});
        }
        // Closes the ring with its first vertex. The braces copy both values before the insert, so
        // a reallocation does no harm.
        ring.insert(ring.end(), {ring[0], ring[1]});
        // Rounding, snapping or a wide gap between angles can spoil a ring; such a parcel is left
        // out and not counted as checked.
        if (!reference::simpleRing(ring)) continue;
        ModelRings rings{ring};
        if (random.chance(30)) {
            const double r = 0.25 * nearest;
            std::vector<double> hole;
            for (int k = 0; k < 5; ++k) {
                // Each vertex stays in the first half of its own step, so the five angles already
                // increase and need no sort.
                const double a = 1.2566370614359172 * (k + uniform() * 0.5);
                hole.insert(hole.end(), {std::round((cx + r * std::cos(a)) * 1000) / 1000,
                                         std::round((cy + r * std::sin(a)) * 1000) / 1000});
            }
            hole.insert(hole.end(), {hole[0], hole[1]});
            // A quarter of the nearest vertex's distance is no proof of being inside: an edge
            // between two distant angles can pass closer to the centre, or leave it outside. If
            // the check fails, the parcel is kept without a hole.
            if (reference::simpleRing(hole) && reference::ringInside(hole, ring)) rings.push_back(hole);
        }
        std::string wkt = "POLYGON (";
        for (std::size_t r = 0; r < rings.size(); ++r) {
            wkt += r ? ",(" : "(";
            for (std::size_t k = 0; k + 1 < rings[r].size(); k += 2) {
                // The rings hold x, the northing, first; WKT takes the easting first, so each pair
                // is written swapped.
                wkt += (k ? ", " : "") + seventeen(rings[r][k + 1]) + " " + seventeen(rings[r][k]);
            }
            wkt += ")";
        }
        wkt += ")";
        const int decimals = random.chance(70) ? 2 : static_cast<int>(random.below(7));
        const records::RecordFormat format{.delimiter = ';', .decimals = decimals};
        records::TextBuffer out;
        sheets_tool::WktAnswerer(format, scale, 2, sheets_tool::WktRows::pieces, "\n").answerLine("p;" + wkt, out);
        SCOPED_TRACE("parcel " + std::to_string(i) + ": p;" + wkt);

        const auto sheetsOf = reference::sheetAreas(rings, denominator);
        const mpz_class total = reference::roundedUnits(reference::polygonArea(rings), decimals);
        std::vector<std::string> rowSheets, rowAreas;
        const std::string text(out.view());
        // Rows are what ends in a newline. A failed record's answer has none, so it yields no rows
        // and shows up in the sheet count below.
        for (std::size_t begin = 0, end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
            const std::vector<std::string> f = fieldsOf(text.substr(begin, end - begin));
            ASSERT_EQ(f.size(), 5u) << f[0];
            EXPECT_EQ(f[1], "0");
            rowSheets.push_back(f[2]);
            rowAreas.push_back(f[3]);
        }
        // The sum of the rows' printed areas is the polygon's, digit for digit.
        mpz_class sum = 0;
        for (std::string a : rowAreas) {
            // Without its point the text is a whole number of units, "12.34" being 1234, so the
            // sum is exact.
            a.erase(std::remove(a.begin(), a.end(), '.'), a.end());
            sum += mpz_class(a, 10);  // "012" in base 10, not 8
        }
        EXPECT_EQ(unitsText(sum, decimals), unitsText(total, decimals));
        std::vector<std::string> distinct = rowSheets;
        // Drops adjacent repeats only, so this also requires a sheet's pieces to stand together: a
        // sheet that came back later would be counted twice and fail the size check.
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        ASSERT_EQ(distinct.size(), sheetsOf.size());
        for (std::size_t k = 0; k < distinct.size(); ++k) EXPECT_EQ(distinct[k], sheetsOf[k].first);
        // Each row's area the model's apportioned one, where each sheet has one piece.
        if (distinct.size() != rowSheets.size()) {
            // A sheet with several pieces has several rows, while the model gives one area per
            // sheet, so rows and units no longer pair by index. The sum and the sheets' order have
            // been checked by then.
            ++split;
            continue;
        }
        std::vector<mpq_class> areas;
        for (const auto& s : sheetsOf) areas.push_back(s.second);
        const std::vector<mpz_class> units = apportioned(areas, total, decimals);
        for (std::size_t k = 0; k < units.size(); ++k) EXPECT_EQ(rowAreas[k], unitsText(units[k], decimals)) << rowSheets[k];
        ++checked;
        if (::testing::Test::HasFailure()) break;
    }
    // Guards against a test that passes by skipping: of 1500 parcels more than 1125 must reach the
    // row by row comparison, and the next line asks for at least one split sheet.
    EXPECT_GT(checked, count * 3 / 4);
    EXPECT_GT(split, 0);
}

// cover --wkt on seeded parcels with holes, some holes large enough to hold
// whole sheets, vertices now and then on frame lines: the ids are the model's
// sheets of non-zero area, in its order.
TEST(WktCover, SheetsOfSeededParcelsWithHolesAreTheModels) {
    testing_support::SeededRandom random{3302};
    const int denominators[] = {10000, 5000, 2000, 1000, 500};
    auto uniform = [&] { return random.unit(); };
    const long count = testing_support::scaledCount(600);
    long checked = 0, held = 0;
    for (long i = 0; i < count; ++i) {
        const int denominator = denominators[i % 5];
        const sheets::Scale scale = *sheets::scaleFrom("1:" + std::to_string(denominator));
        const sheets::SheetSize size = sheets::sizeOf(scale);
        const double sx = static_cast<double>(size.x), sy = static_cast<double>(size.y);
        // Three columns of sheets from the zone's west edge: a parcel's radius of 3.5 sheets stays inside.
        const testing_support::ParcelCentre centre = testing_support::parcelCentre(random, size, 3);
        const double cx = centre.x, cy = centre.y;
        const double radius = sx * (0.5 + 3 * uniform());
        // Builds a closed ring about the parcel's centre, its vertices between r0 * (1 - spread)
        // and r0 before rounding and snapping. Exterior and hole both come from it and draw from
        // the same random stream.
        auto star = [&](int n, double r0, double spread) {
            std::vector<double> angles;
            for (int k = 0; k < n; ++k) angles.push_back(6.283185307179586 * uniform());
            std::sort(angles.begin(), angles.end());
            std::vector<double> ring;
            for (const double a : angles) {
                const double r = r0 * (1 - spread * uniform());
                double x = std::round((cx + r * std::cos(a)) * 1000) / 1000;
                double y = std::round((cy + r * std::sin(a)) * 1000) / 1000;
                const double gy = std::round((y - 6'332'000) / sy) * sy + 6'332'000;
                if (std::fabs(y - gy) < 0.1 * sy && random.chance(25)) y = gy;
                ring.insert(ring.end(), {x, y});
            }
            ring.insert(ring.end(), {ring[0], ring[1]});
            return ring;
        };
        const std::vector<double> exterior = star(5 + static_cast<int>(random.below(16)), radius, 0.15);
        // The hole reaches at most 0.8 of the radius and the exterior's vertices start at 0.85 of
        // it, but the exterior's edges can cut further in, so ringInside still decides.
        const std::vector<double> hole = star(4 + static_cast<int>(random.below(8)), radius * (0.2 + 0.6 * uniform()), 0.1);
        // Unlike the pieces' test, a parcel whose hole does not fit is dropped whole, so each one
        // checked has a hole.
        if (!reference::simpleRing(exterior) || !reference::simpleRing(hole) || !reference::ringInside(hole, exterior)) {
            continue;
        }
        const ModelRings rings{exterior, hole};
        std::string wkt = "POLYGON (";
        for (std::size_t r = 0; r < rings.size(); ++r) {
            wkt += r ? ",(" : "(";
            for (std::size_t k = 0; k + 1 < rings[r].size(); k += 2) {
                if (k != 0) wkt += ", ";
                wkt += seventeen(rings[r][k + 1]) + " " + seventeen(rings[r][k]);
            }
            wkt += ")";
        }
        wkt += ")";
        const records::RecordFormat format{.delimiter = ';'};
        records::TextBuffer out;
        // The cover is one line of kind answer, not rows: the other field, then the ids in a
        // single field, with no newline at its end.
        EXPECT_EQ(sheets_tool::WktAnswerer(format, scale, 2, sheets_tool::WktRows::sheets, "\n").answerLine("p;" + wkt, out),
                  records::LineKind::answer);
        SCOPED_TRACE("parcel " + std::to_string(i) + ": p;" + wkt);
        std::string expected = "p;";
        for (const auto& [id, area] : reference::sheetAreas(rings, denominator)) {
            // "p;" is two characters long, so a space goes before each id but the first.
            if (expected.size() > 2) expected += ' ';
            expected += id;
        }
        EXPECT_EQ(out.view(), expected);
        // Adds 1 when the exterior alone has more sheets than the parcel with its hole, that is,
        // when the hole took a sheet's whole share: 9 sheets against 8, say.
        held += reference::sheetAreas({exterior}, denominator).size() > reference::sheetAreas(rings, denominator).size();
        ++checked;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(checked, count / 2);
    // The generator's own check: at full counts some holes hold a whole sheet (a
    // share of the counts may have none; the table of cases has one).
    if (count >= 300) {
        EXPECT_GT(held, 0) << "no hole held a whole sheet";
    }
}

}  // namespace
}  // namespace naroze
