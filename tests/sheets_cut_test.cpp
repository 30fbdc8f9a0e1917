// Polygons cut by the sheets against an exact model: each ring clipped to each
// frame in GMP rationals (reference/polygon_model.*), the crossings from the
// exact model of the walk (reference/sheets_model.*), the areas' rounding and
// apportionment in rationals.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmpxx.h>
#include <gtest/gtest.h>

#include "reference/exact_model.h"
#include "reference/polygon_model.h"
#include "reference/sheets_model.h"
#include "seeded_parcels.h"
#include "seeded_random.h"
#include "sheets/area_rounding.h"
#include "sheets/sheet_cut.h"
#include "test_counts.h"

namespace naroze {
namespace {

mpq_class minOf(const mpq_class& a, const mpq_class& b) { return a < b ? a : b; }
mpq_class maxOf(const mpq_class& a, const mpq_class& b) { return a < b ? b : a; }

using reference::ModelRings;
using sheets::AreaInteger;
using sheets::PolygonCut;
using testing_support::SeededRandom;

mpz_class mpzOf(const AreaInteger& v) {
    const AreaInteger m = v.negative() ? -v : v;
    mpz_class r = 0;
    for (int i = 12; i-- > 0;) r = r * 4294967296UL + m.limb[static_cast<std::size_t>(i)];
    return v.negative() ? mpz_class(-r) : r;
}

AreaInteger wideOf(const mpz_class& v) {
    mpz_class m = abs(v);
    AreaInteger r;
    for (std::size_t i = 0; i < 12; ++i) {
        const mpz_class low = m % 4294967296UL;
        r.limb[i] = static_cast<std::uint32_t>(low.get_ui());
        m /= 4294967296UL;
    }
    return v < 0 ? -r : r;
}

mpq_class areaOf(const AreaInteger& twice) {
    mpz_class den = 1;
    den <<= sheets::kTwiceAreaShift + 1;
    return mpq_class(mpzOf(twice), den);
}

std::string text17(double v) {
    const std::string f = reference::formatFixed(v, 5, 17);
    return f.substr(f.find_first_not_of(' '));
}

std::string pairText(double x, double y) { return text17(x) + " " + text17(y); }

sheets::Scale scaleOf(int denominator) { return *sheets::scaleFrom(std::to_string(denominator)); }

std::vector<std::string> tokens(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

// The points of the exact model's walk of every edge, from its lesser end (by X, then Y).
std::set<std::string> crossingsOf(const ModelRings& rings, int denominator) {
    std::set<std::string> out;
    for (const std::vector<double>& r : rings) {
        const std::size_t n = r.size() / 2;
        for (std::size_t i = 0; i < n; ++i) {
            double ax = r[2 * i], ay = r[2 * i + 1], bx = r[(2 * i + 2) % r.size()], by = r[(2 * i + 3) % r.size()];
            if (ax == bx && ay == by) continue;
            if (bx < ax || (bx == ax && by < ay)) std::swap(ax, bx), std::swap(ay, by);
            const std::vector<std::string> t = tokens(reference::crossing(ax, ay, bx, by, denominator, 17));
            for (std::size_t k = 1; k + 1 < t.size(); k += 3) out.insert(t[k] + " " + t[k + 1]);
        }
    }
    return out;
}

mpq_class signedArea(const std::vector<double>& ring) {
    mpq_class twice = 0;
    const std::size_t n = ring.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        twice += mpq_class(ring[2 * i]) * mpq_class(ring[2 * j + 1]) - mpq_class(ring[2 * j]) * mpq_class(ring[2 * i + 1]);
    }
    return twice / 2;
}

struct Checked {
    PolygonCut cut;
    std::set<std::string> crossingsUsed;  // the pieces' vertices that are crossings
};

// The cut against the exact model: the sheets and their areas, the rounding of
// the polygon's area, the apportionment, and where every vertex of a piece comes from.
Checked checkCut(const ModelRings& rings, int denominator, int decimals) {
    Checked checked{sheets::cutPolygon(rings, scaleOf(denominator), decimals), {}};
    const PolygonCut& cut = checked.cut;
    EXPECT_EQ(cut.failure, PolygonCut::Failure::none);
    const mpq_class exactArea = reference::polygonArea(rings);
    EXPECT_EQ(mpzOf(cut.area), reference::roundedUnits(exactArea, decimals)) << exactArea.get_d();

    const auto expected = reference::sheetAreas(rings, denominator);
    std::vector<std::pair<std::string, mpq_class>> got;
    for (const sheets::CutPiece& p : cut.pieces) {
        const std::string id = sheets::sheetId(p.sheet);
        if (got.empty() || got.back().first != id) got.emplace_back(id, 0);
        got.back().second += areaOf(p.twiceArea);
    }
    EXPECT_EQ(got.size(), expected.size());
    const mpq_class tolerance(1, mpz_class(1) << 60);
    for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
        EXPECT_EQ(got[i].first, expected[i].first);
        EXPECT_LE(abs(got[i].second - expected[i].second), tolerance) << got[i].first;
    }

    // Printed areas: each the floor of its area in units or one more, the ones
    // more those of the largest remainders, all adding up to the polygon's.
    mpz_class ten = 1;
    for (int i = 0; i < decimals; ++i) ten *= 10;
    mpz_class sum = 0;
    mpq_class lowestUp = 2, highestDown = -1;
    std::set<std::pair<double, double>> own;
    for (const std::vector<double>& r : rings) {
        for (std::size_t i = 0; i + 1 < r.size(); i += 2) own.insert({r[i], r[i + 1]});
    }
    const std::set<std::string> crossings = crossingsOf(rings, denominator);
    const int inputSign = sgn(signedArea(rings[0]));
    for (const sheets::CutPiece& p : cut.pieces) {
        const mpq_class scaled = areaOf(p.twiceArea) * ten;
        EXPECT_GT(scaled, 0);
        mpz_class floor;
        mpz_fdiv_q(floor.get_mpz_t(), scaled.get_num_mpz_t(), scaled.get_den_mpz_t());
        const mpz_class units = mpzOf(p.area);
        EXPECT_TRUE(units == floor || units == floor + 1);
        const mpq_class remainder = scaled - floor;
        if (units == floor + 1) lowestUp = minOf(lowestUp, remainder);
        if (units == floor) highestDown = maxOf(highestDown, remainder);
        sum += units;

        // The rings as written: the exterior the polygon's way round, the holes
        // the other, their areas the piece's but for the crossings' rounding.
        mpq_class written = 0;
        for (std::size_t k = 0; k < p.rings.size(); ++k) {
            const mpq_class a = signedArea(p.rings[k]);
            EXPECT_EQ(a > 0, (k == 0) == (inputSign > 0)) << "ring " << k << " of " << sheets::sheetId(p.sheet);
            written += k == 0 ? mpq_class(abs(a)) : mpq_class(-abs(a));
        }
        EXPECT_LT(abs(written - areaOf(p.twiceArea)), mpq_class(1, 10000));
        const sheets::Frame f = sheets::frameOf(p.sheet);
        const reference::ModelFrame m = reference::frameAround(f.south + 1.0, f.west + 1.0, denominator);
        EXPECT_EQ(m.south, f.south);
        EXPECT_EQ(m.west, f.west);
        for (std::size_t k = 0; k < p.rings.size(); ++k) {
            const std::vector<double>& ring = p.rings[k];
            EXPECT_GE(ring.size(), 6u);
            for (std::size_t i = 0; i + 1 < ring.size(); i += 2) {
                const double x = ring[i], y = ring[i + 1];
                const bool corner = (mpq_class(x) == m.south || mpq_class(x) == m.north) &&
                                    (mpq_class(y) == m.west || mpq_class(y) == m.east);
                if (own.count({x, y}) || corner) continue;
                const std::string t = pairText(x, y);
                EXPECT_TRUE(crossings.count(t)) << "a vertex from nowhere: " << t << " on " << sheets::sheetId(p.sheet);
                checked.crossingsUsed.insert(t);
                // On the frame, within a unit in the last place of its line's other coordinate.
                EXPECT_TRUE(mpq_class(x) == m.south || mpq_class(x) == m.north || mpq_class(y) == m.west ||
                            mpq_class(y) == m.east)
                    << t;
            }
        }
    }
    EXPECT_LE(highestDown, lowestUp);
    EXPECT_EQ(sum, mpzOf(cut.area));
    return checked;
}

std::vector<double> rectangle(double south, double west, double north, double east) {
    return {south, west, north, west, north, east, south, east, south, west};
}

std::string areasText(const PolygonCut& cut, int decimals) {
    std::string out;
    for (const sheets::CutPiece& p : cut.pieces) {
        out += sheets::sheetId(p.sheet) + " " + sheets::areaText(p.area, decimals) + "\n";
    }
    return out;
}

// A node of the 1:500 grid in zone 6, away from the index's edges.
constexpr double kX = 5'800'000, kY = 6'500'000;

TEST(SheetCut, ParcelHoldingWholeSheets) {
    const ModelRings rings{
        {kX - 300.25, kY - 500.5, kX + 600.125, kY - 450, kX + 580, kY + 900.75, kX - 280, kY + 850}};
    const Checked c = checkCut(rings, 500, 2);
    const auto expected = reference::sheetAreas(rings, 500);
    const long sheetsWhole =
        std::count_if(expected.begin(), expected.end(), [](const auto& e) { return e.second == 100000; });
    EXPECT_GT(sheetsWhole, 0);
    long whole = 0;
    for (const sheets::CutPiece& p : c.cut.pieces) {
        if (sheets::areaText(p.area, 2) == "100000.00") {
            ++whole;
            EXPECT_EQ(p.rings.size(), 1u);
            EXPECT_EQ(p.rings[0].size(), 8u);  // the frame's four corners
        }
    }
    EXPECT_EQ(whole, sheetsWhole);
}

TEST(SheetCut, HoleHoldingASheet) {
    const ModelRings rings{rectangle(kX - 600, kY - 900, kX + 300, kY + 500),
                           rectangle(kX - 260.5, kY - 410.25, kX + 5, kY + 7.5)};
    const Checked c = checkCut(rings, 500, 2);
    for (const sheets::CutPiece& p : c.cut.pieces) {
        EXPECT_NE(sheets::sheetId(p.sheet), reference::sheetIdAt(kX - 100, kY - 100, 500));
    }
    // The sheets the hole's edges run through keep it as part of their piece's exterior; the
    // hole within one sheet stays a hole.
    const ModelRings small{rectangle(kX + 10, kY + 10, kX + 240, kY + 390),
                           rectangle(kX + 50, kY + 50, kX + 60, kY + 60)};
    // A hole within a sheet that the exterior holds whole: the frame with the hole.
    const Checked framed = checkCut(
        {rectangle(kX - 300, kY - 500, kX + 300, kY + 500), rectangle(kX + 50, kY + 50, kX + 60, kY + 70)}, 500, 2);
    int withHole = 0;
    for (const sheets::CutPiece& p : framed.cut.pieces) {
        if (p.rings.size() == 2) {
            ++withHole;
            EXPECT_EQ(p.rings[0].size(), 8u);
            EXPECT_EQ(sheets::areaText(p.area, 2), "99800.00");
        }
    }
    EXPECT_EQ(withHole, 1);
    const Checked s = checkCut(small, 500, 2);
    ASSERT_EQ(s.cut.pieces.size(), 1u);
    EXPECT_EQ(s.cut.pieces[0].rings.size(), 2u);
    EXPECT_EQ(sheets::areaText(s.cut.pieces[0].area, 2), "87300.00");
}

TEST(SheetCut, HolesTouchingOnAFrameLine) {
    // Two holes across the line X = kX that touch at one point of it, and a hole
    // touching the exterior there: the pieces either side of the line meet the
    // point from both holes at once.
    const std::vector<double> outer = rectangle(kX - 200, kY + 20, kX + 200, kY + 380);
    const std::vector<double> upper{kX, kY + 200, kX + 60, kY + 260, kX - 30, kY + 260};
    const std::vector<double> lower{kX, kY + 200, kX - 60, kY + 140, kX + 30, kY + 140};
    checkCut({outer, upper, lower}, 500, 2);
    checkCut({{kX - 200, kY + 20, kX + 200, kY + 20, kX + 200, kY + 380, kX, kY + 380, kX - 200, kY + 380},
              {kX, kY + 380, kX + 50, kY + 300, kX - 50, kY + 300}},
             500, 2);
}

TEST(SheetCut, HoleInTheSecondOfTwoPiecesOnASheet) {
    // A U open to the north across the line X = kX: two arms on the sheet north
    // of it, a hole in the eastern arm.
    const std::vector<double> u{kX - 100, kY + 20,  kX + 200, kY + 20,  kX + 200, kY + 120, kX - 50,  kY + 120,
                                kX - 50,  kY + 280, kX + 200, kY + 280, kX + 200, kY + 380, kX - 100, kY + 380};
    const std::vector<double> hole = rectangle(kX + 100, kY + 300, kX + 150, kY + 350);
    for (const bool eastFirst : {false, true}) {
        std::vector<double> ring = u;
        if (eastFirst) std::rotate(ring.begin(), ring.begin() + 10, ring.end());
        const Checked c = checkCut({ring, hole}, 500, 2);
        int holes = 0;
        for (const sheets::CutPiece& p : c.cut.pieces) {
            holes += static_cast<int>(p.rings.size()) - 1;
            if (p.rings.size() == 2) {
                EXPECT_GT(p.rings[0][1], kY + 250);  // the eastern arm's
            }
        }
        EXPECT_EQ(holes, 1);
    }
    // A U open to the east across the line Y = kY: on the sheet north-east of
    // the node, two pieces, one round the sheet's south-west corner.
    const std::vector<double> east{kX - 100, kY - 100, kX + 200, kY - 100, kX + 200, kY + 300, kX + 100, kY + 300,
                                   kX + 100, kY - 50,  kX + 50,  kY - 50,  kX + 50,  kY + 300, kX - 100, kY + 300};
    for (const int start : {0, 4, 10}) {
        std::vector<double> ring = east;
        std::rotate(ring.begin(), ring.begin() + start, ring.end());
        const Checked c = checkCut({ring}, 500, 2);
        const std::string northEast = reference::sheetIdAt(kX + 1, kY + 1, 500);
        EXPECT_EQ(std::count_if(c.cut.pieces.begin(), c.cut.pieces.end(),
                                [&](const sheets::CutPiece& p) { return sheets::sheetId(p.sheet) == northEast; }),
                  2);
    }
}

TEST(SheetCut, RingAlongAFrameLine) {
    // North of the line, south of it, and along two lines into a corner; each way round.
    for (const ModelRings& rings :
         {ModelRings{rectangle(kX, kY + 50, kX + 100, kY + 300)},
          ModelRings{rectangle(kX - 100, kY + 50, kX, kY + 300)}, ModelRings{rectangle(kX, kY, kX + 250, kY + 400)},
          ModelRings{rectangle(kX - 100, kY - 100, kX, kY + 400)}}) {
        for (const bool reversed : {false, true}) {
            ModelRings r = rings;
            if (reversed) {
                std::vector<double> back;
                for (std::size_t i = r[0].size(); i >= 2; i -= 2) back.insert(back.end(), {r[0][i - 2], r[0][i - 1]});
                r[0] = back;
            }
            checkCut(r, 500, 2);
        }
    }
    // A hole with an edge along the line, north of it and south of it.
    for (const double south : {kX, kX - 50}) {
        const Checked c = checkCut({rectangle(kX - 100, kY + 20, kX + 100, kY + 380),
                                    rectangle(south, kY + 100, south + 50, kY + 200)}, 500, 2);
        for (const sheets::CutPiece& p : c.cut.pieces) EXPECT_EQ(p.rings.size(), 1u);
    }
    const Checked one = checkCut({rectangle(kX, kY, kX + 250, kY + 400)}, 500, 2);
    ASSERT_EQ(one.cut.pieces.size(), 1u);
    EXPECT_EQ(one.cut.pieces[0].rings[0].size(), 8u);
}

TEST(SheetCut, RingThroughACorner) {
    // A diamond about the node, a triangle from it, an edge through it diagonally.
    checkCut({{kX - 100, kY, kX, kY + 100, kX + 100, kY, kX, kY - 100}}, 500, 2);
    checkCut({{kX, kY, kX + 100, kY + 30, kX + 40, kY + 120}}, 500, 2);
    const Checked d = checkCut({{kX - 100, kY - 160, kX + 100, kY + 160, kX + 100, kY - 160}}, 500, 2);
    EXPECT_EQ(d.cut.pieces.size(), 3u);  // through the node: no piece in the sheet it only touches
    checkCut({{kX - 100, kY - 100, kX + 100, kY + 100, kX - 100, kY + 100}}, 500, 3);
}

TEST(SheetCut, CoverageSharesItsCutPoints) {
    // A lattice of parcels about a node of the 1:2 000 grid, its points moved off
    // the lattice, each parcel's ring running the way the seed says.
    SeededRandom random{33};
    constexpr int kSide = 6;
    double px[kSide + 1][kSide + 1], py[kSide + 1][kSide + 1];
    for (int i = 0; i <= kSide; ++i) {
        for (int j = 0; j <= kSide; ++j) {
            px[i][j] = kX - 1100 + i * 370.0 + static_cast<double>(random.below(200000)) / 1024.0;
            py[i][j] = kY - 1700 + j * 590.0 + static_cast<double>(random.below(300000)) / 1024.0;
        }
    }
    auto point = [&](int i, int j) { return std::vector<double>{px[i][j], py[i][j]}; };
    for (const int denominator : {2000, 500}) {
        std::map<std::pair<int, int>, std::set<std::string>> used;  // by parcel
        for (int i = 0; i < kSide; ++i) {
            for (int j = 0; j < kSide; ++j) {
                std::vector<double> ring{px[i][j],         py[i][j],         px[i + 1][j], py[i + 1][j],
                                         px[i + 1][j + 1], py[i + 1][j + 1], px[i][j + 1], py[i][j + 1]};
                if (random.chance(50)) {
                    ring = {ring[0], ring[1], ring[6], ring[7], ring[4], ring[5], ring[2], ring[3]};
                }
                used[{i, j}] = checkCut({ring}, denominator, 2).crossingsUsed;
            }
        }
        // Each crossing of an edge between two parcels is a vertex of pieces of both, the same doubles.
        int shared = 0;
        for (int i = 0; i < kSide; ++i) {
            for (int j = 0; j < kSide; ++j) {
                const std::pair<std::vector<double>, std::pair<int, int>> edges[] = {{point(i + 1, j), {i + 1, j}},
                                                                                     {point(i, j + 1), {i, j + 1}}};
                for (const auto& [far, neighbour] : edges) {
                    if (neighbour.first == kSide || neighbour.second == kSide) continue;
                    std::vector<double> edge = point(i + 1, j + 1);
                    edge.insert(edge.end(), far.begin(), far.end());
                    for (const std::string& t : crossingsOf({edge}, denominator)) {
                        EXPECT_TRUE((used[{i, j}].count(t) && used[neighbour].count(t))) << t;
                        ++shared;
                    }
                }
            }
        }
        EXPECT_GT(shared, 10);
    }
}

TEST(SheetCut, OneMicrometrePastAFrameLine) {
    const double past = std::nextafter(kX - 1e-6, 0.0);
    const Checked c = checkCut({rectangle(past, kY + 10, kX + 50, kY + 390)}, 500, 9);
    ASSERT_EQ(c.cut.pieces.size(), 2u);
    EXPECT_EQ(sheets::sheetId(c.cut.pieces[1].sheet), reference::sheetIdAt(kX - 1, kY + 1, 500));
    const auto expected = reference::sheetAreas({rectangle(past, kY + 10, kX + 50, kY + 390)}, 500);
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_GT(expected[1].second, mpq_class(38, 100000));
    EXPECT_LT(expected[1].second, mpq_class(39, 100000));
    // On the line: no piece south of it; one nanometre past, one kept.
    EXPECT_EQ(checkCut({rectangle(kX, kY + 10, kX + 50, kY + 390)}, 500, 2).cut.pieces.size(), 1u);
    EXPECT_EQ(checkCut({rectangle(kX - 1e-9, kY + 10, kX + 50, kY + 390)}, 500, 2).cut.pieces.size(), 2u);
}

TEST(SheetCut, AreasAsPrinted) {
    const Checked c = checkCut({rectangle(kX - 100, kY - 100, kX + 100, kY + 100)}, 500, 2);
    EXPECT_EQ(sheets::areaText(c.cut.area, 2), "40000.00");
    std::string expected;
    for (const auto& [x, y] : {std::pair{kX + 1, kY - 1}, {kX + 1, kY + 1}, {kX - 1, kY - 1}, {kX - 1, kY + 1}}) {
        expected += reference::sheetIdAt(x, y, 500) + " 10000.00\n";
    }
    EXPECT_EQ(areasText(c.cut, 2), expected);
}

// A parallelogram symmetric about a point of a frame line, its slanted sides
// crossing the line between vertices: its two pieces' areas are equal exactly,
// and the one unit that the whole's rounding leaves goes to the earlier piece.
TEST(SheetCut, EqualRemaindersGiveTheUnitToTheEarlierPiece) {
    const double cx = 5816100, cy = 6434000;  // on the frame line Y = 6434000 at 1:500
    const double x1 = 5816000.1, y1 = 6433900.3, x2 = 5816033.7, y2 = 6434077.9;
    const Checked c = checkCut({{x1, y1, x2, y2, 2 * cx - x1, 2 * cy - y1, 2 * cx - x2, 2 * cy - y2}}, 500, 0);
    EXPECT_EQ(sheets::areaText(c.cut.area, 0), "28785");
    EXPECT_EQ(areasText(c.cut, 0), reference::sheetIdAt(cx, cy - 1, 500) + " 14393\n" +
                                       reference::sheetIdAt(cx, cy + 1, 500) + " 14392\n");
}

TEST(SheetCut, Failures) {
    const PolygonCut outside = sheets::cutPolygon({{kX, kY, kX + 10, kY, kX + 10, 100}}, sheets::Scale::s500, 2);
    EXPECT_EQ(outside.failure, PolygonCut::Failure::outsideIndex);
    EXPECT_EQ(outside.vertex, 2u);
    const PolygonCut zones = sheets::cutPolygon(
        {{kX, kY, kX + 10, kY, kX + 10, kY + 10}, {kX + 1, 5'500'000, kX + 2, 5'500'000}}, sheets::Scale::s500, 2);
    EXPECT_EQ(zones.failure, PolygonCut::Failure::differentZones);
    EXPECT_EQ(zones.ring, 1u);
    EXPECT_TRUE(
        sheets::cutPolygon({{kX, kY, kX + 10, kY + 10, kX + 20, kY + 20}}, sheets::Scale::s500, 2).pieces.empty());
    // Rings whose pieces cannot add up to the polygon (a bow tie about a frame
    // corner, a hole on a sheet its exterior does not reach) fail without pieces.
    // Within one sheet too, where the pieces' areas add up whatever the rings
    // do: a bow tie, a hole across the exterior, a hole within another.
    const sheets::Ring square = {kX + 10, kY + 10, kX + 90, kY + 10, kX + 90, kY + 90, kX + 10, kY + 90};
    const std::vector<std::vector<sheets::Ring>> invalid = {
        {{kX - 50, kY - 100, kX + 50, kY + 100, kX - 50, kY + 100, kX + 40, kY - 100}},
        {{kX - 10, kY - 10, kX + 10, kY - 10, kX + 10, kY + 10, kX - 10, kY + 10},
         {kX + 300, kY + 500, kX + 310, kY + 500, kX + 310, kY + 510, kX + 300, kY + 510}},
        {{kX + 10, kY + 10, kX + 60, kY + 70, kX + 10, kY + 60, kX + 50, kY + 10}},
        {square, {kX + 50, kY + 50, kX + 50, kY + 60, kX + 120, kY + 60, kX + 120, kY + 50}},
        {square, {kX + 20, kY + 20, kX + 20, kY + 80, kX + 80, kY + 80, kX + 80, kY + 20},
         {kX + 40, kY + 40, kX + 40, kY + 50, kX + 50, kY + 50, kX + 50, kY + 40}}};
    for (const std::vector<sheets::Ring>& rings : invalid) {
        const PolygonCut cut = sheets::cutPolygon(rings, sheets::Scale::s500, 2);
        EXPECT_EQ(cut.failure, PolygonCut::Failure::notSimple);
        EXPECT_TRUE(cut.pieces.empty());
    }
    // Rings that only touch are cut: a hole at a vertex of the exterior, a
    // hole along an edge of another.
    const std::vector<std::vector<sheets::Ring>> touching = {
        {square, {kX + 10, kY + 10, kX + 30, kY + 40, kX + 40, kY + 30}},
        {square, {kX + 20, kY + 20, kX + 20, kY + 40, kX + 40, kY + 40, kX + 40, kY + 20},
         {kX + 40, kY + 20, kX + 40, kY + 40, kX + 60, kY + 40, kX + 60, kY + 20}}};
    for (const std::vector<sheets::Ring>& rings : touching) {
        const PolygonCut cut = sheets::cutPolygon(rings, sheets::Scale::s500, 2);
        EXPECT_EQ(cut.failure, PolygonCut::Failure::none);
        EXPECT_EQ(cut.pieces.size(), 1u);
    }
}

// The index holds its south edge and a zone's west edge, not its north edge
// nor a zone's east edge: for a later vertex of a ring as for the first.
TEST(SheetCut, VerticesOnTheEdgesOfTheIndex) {
    const double south = sheets::kSouthEdge, north = sheets::kNorthEdge;
    const double west = static_cast<double>(sheets::westEdgeOf(6)), east = static_cast<double>(sheets::eastEdgeOf(6));
    struct Case {
        sheets::Ring ring;
        bool inside;
    };
    const Case cases[] = {
        {{north - 10, west + 10, north - 10, west + 20, north, west + 20}, false},
        {{north - 10, east - 20, north - 20, east - 10, north - 30, east}, false},
        {{south + 10, west + 10, south + 10, west + 20, south, west + 20}, true},
        {{south + 10, west + 20, south + 20, west + 20, south + 30, west}, true},
    };
    for (const Case& c : cases) {
        const PolygonCut cut = sheets::cutPolygon({c.ring}, sheets::Scale::s500, 2);
        if (c.inside) {
            EXPECT_EQ(cut.failure, PolygonCut::Failure::none);
            EXPECT_EQ(cut.pieces.size(), 1u);
        } else {
            EXPECT_EQ(cut.failure, PolygonCut::Failure::outsideIndex);
            EXPECT_EQ(cut.vertex, 2u);
        }
    }
}

TEST(SheetCut, AnEdgeWalkedEitherWayGivesItsPoints) {
    // Segments whose walk from the other end gives another double at a crossing
    // (two of some ten million crossings of random 10 km segments at 1:500):
    // the cut walks each edge from its lesser end, so that two parcels either
    // side of the edge, running it opposite ways, get the same points on it.
    const double segments[][4] = {{5800806.732998576, 6500265.5146828666, 5810727.1117441114, 6506604.8098594258},
                                  {5800604.472068307, 6500917.3338211011, 5804499.5643278584, 6497375.0632370058}};
    for (const auto& s : segments) {
        const std::vector<std::string> forward = tokens(reference::crossing(s[0], s[1], s[2], s[3], 500, 17));
        const std::vector<std::string> back = tokens(reference::crossing(s[2], s[3], s[0], s[1], 500, 17));
        ASSERT_EQ(forward.size(), back.size());
        int differ = 0;
        for (std::size_t k = 1; k + 1 < forward.size(); k += 3) {
            const std::size_t m = back.size() - 2 - k;
            differ += forward[k] != back[m] || forward[k + 1] != back[m + 1];
        }
        EXPECT_GT(differ, 0);
        // Two triangles on either side of the edge: each checked against the crossings from the lesser end.
        const double mx = (s[0] + s[2]) / 2, my = (s[1] + s[3]) / 2;
        const double dx = s[3] - s[1], dy = s[0] - s[2];  // across the edge
        const std::set<std::string> onEdge = crossingsOf({{s[0], s[1], s[2], s[3]}}, 500);
        std::vector<std::set<std::string>> used;
        for (const double side : {0.01, -0.01}) {
            const ModelRings rings{{s[0], s[1], s[2], s[3], mx + side * dx, my + side * dy}};
            used.push_back(checkCut(rings, 500, 2).crossingsUsed);
        }
        for (const std::string& t : onEdge) EXPECT_TRUE((used[0].count(t) && used[1].count(t))) << t;
    }
}

TEST(SheetCut, RoundingAndApportionmentAgainstRationals) {
    SeededRandom random{11};
    for (int i = 0; i < 20000; ++i) {
        const int decimals = static_cast<int>(random.below(18));
        // Around a tie of the last decimal half the time.
        mpz_class twice = mpz_class(random.next()) * mpz_class(random.next());
        if (random.chance(50)) {
            mpz_class ten = 1;
            for (int k = 0; k < decimals; ++k) ten *= 10;
            const mpz_class unit = (mpz_class(1) << (sheets::kTwiceAreaShift + 1));
            // twice = (n + 1/2) · unit / ten, where that is an integer
            const mpz_class n = mpz_class(random.next() >> 20);
            twice = (2 * n + 1) * unit / (2 * ten) + static_cast<long>(random.below(3)) - 1;
        }
        if (random.chance(20)) twice = -twice;
        const mpq_class area = areaOf(wideOf(twice));
        EXPECT_EQ(mpzOf(sheets::roundedArea(wideOf(twice), decimals)), reference::roundedUnits(area, decimals));
    }
    EXPECT_EQ(sheets::areaText(AreaInteger::of(5), 2), "0.05");
    EXPECT_EQ(sheets::areaText(AreaInteger::of(1234567), 2), "12345.67");
    EXPECT_EQ(sheets::areaText(AreaInteger::of(17), 0), "17");
    EXPECT_EQ(sheets::areaText(AreaInteger::of(0), 3), "0.000");
    // Three equal thirds of 1.00: the first gets the unit over.
    const mpz_class third = (mpz_class(1) << (sheets::kTwiceAreaShift + 1)) / 3;
    const std::vector<AreaInteger> parts(3, wideOf(third));
    const auto units = sheets::apportionedAreas(parts, AreaInteger::of(100), 2);
    EXPECT_EQ(mpzOf(units[0]), 34);
    EXPECT_EQ(mpzOf(units[1]), 33);
    EXPECT_EQ(mpzOf(units[2]), 33);
}

// Star-shaped rings about a point near a node, vertices snapped onto frame lines
// and nodes now and then, some with a hole, at every scale.
TEST(SheetCut, SeededPolygonsAgainstTheExactModel) {
    SeededRandom random{2027};
    const int denominators[] = {10000, 5000, 2000, 1000, 500};
    const long count = testing_support::scaledCount(3000);
    long checked = 0;
    auto uniform = [&] { return random.unit(); };
    for (long i = 0; i < count; ++i) {
        const int denominator = denominators[i % 5];
        const sheets::SheetSize size = sheets::sizeOf(scaleOf(denominator));
        const double sx = static_cast<double>(size.x), sy = static_cast<double>(size.y);
        const testing_support::ParcelCentre centre = testing_support::parcelCentre(random, size, 2);
        const double cx = centre.x, cy = centre.y;
        // A fifth of them large and round enough to hold whole sheets.
        const bool large = random.chance(20);
        const double radius = large ? sx * (1.5 + 2 * uniform()) : sx * (0.05 + 1.5 * uniform());
        const int n = 3 + static_cast<int>(random.below(18));
        std::vector<double> angles;
        for (int k = 0; k < n; ++k) angles.push_back(6.283185307179586 * uniform());
        std::sort(angles.begin(), angles.end());
        std::vector<double> ring;
        double nearest = 1e300;
        for (const double a : angles) {
            const double r = radius * (large ? 0.85 + 0.15 * uniform() : 0.3 + 0.7 * uniform());
            nearest = std::min(nearest, r);
            double x = std::round((cx + r * std::cos(a)) * 1024) / 1024,
                   y = std::round((cy + r * std::sin(a)) * 1024) / 1024;
            const double gx = std::round((x - sheets::kRowOrigin) / sx) * sx + sheets::kRowOrigin;
            const double gy = std::round((y - 6'332'000) / sy) * sy + 6'332'000;
            if (std::fabs(x - gx) < 0.1 * sx && random.chance(25)) x = gx;
            if (std::fabs(y - gy) < 0.1 * sy && random.chance(25)) y = gy;
            ring.insert(ring.end(), {x, y});
        }
        if (random.chance(50)) ring.insert(ring.end(), {ring[0], ring[1]});
        if (!reference::simpleRing(ring)) continue;
        ModelRings rings{ring};
        if (random.chance(30)) {
            const double r = 0.25 * nearest;
            std::vector<double> hole;
            for (int k = 0; k < 5; ++k) {
                const double a = 1.2566370614359172 * (k + uniform() * 0.5);
                hole.insert(hole.end(), {std::round((cx + r * std::cos(a)) * 1024) / 1024,
                                         std::round((cy + r * std::sin(a)) * 1024) / 1024});
            }
            if (reference::simpleRing(hole) && reference::ringInside(hole, ring)) rings.push_back(hole);
        }
        const int decimals = random.chance(70) ? 2 : static_cast<int>(random.below(7));
        SCOPED_TRACE("polygon " + std::to_string(i));
        checkCut(rings, denominator, decimals);
        ++checked;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(checked, count * 9 / 10);
}

}  // namespace
}  // namespace naroze
