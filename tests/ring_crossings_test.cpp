// The exact checks of a polygon's rings against a brute force in GMP rationals:
// every pair of edges by rational orientations, every hole's vertex placed by
// the signed crossings of a ray, with the points of crossing in rationals.
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gmpxx.h>
#include <gtest/gtest.h>

#include "seeded_random.h"
#include "sheets/ring_crossings.h"
#include "test_counts.h"

namespace naroze {
namespace {

using sheets::Ring;
using sheets::RingCrossing;
using testing_support::SeededRandom;

// Where a column's frame line meets a row's, in zone 6.
constexpr double kX = 5'800'000, kY = 6'500'000;
constexpr double kUnit = 0x1p-30;  // one unit in the last place of every coordinate near them

Ring local(std::initializer_list<double> xy) {
    Ring ring;
    for (const double v : xy) ring.push_back(v + (ring.size() % 2 == 0 ? kX : kY));
    return ring;
}

const Ring kSquare = local({0, 0, 0, 10, 10, 10, 10, 0});

using Crossing = std::optional<std::tuple<std::size_t, std::size_t, std::size_t, std::size_t>>;

Crossing tupleOf(const std::optional<RingCrossing>& c) {
    if (!c) return std::nullopt;
    return std::tuple{c->ringA, c->vertexA, c->ringB, c->vertexB};
}

// --- the reference ---

struct RefPoint {
    mpq_class x, y;
};

int refOrientation(const RefPoint& a, const RefPoint& b, const RefPoint& c) {
    return sgn(mpq_class((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)));
}

struct RefEdge {
    RefPoint a, b;
    std::size_t ring, vertex;
};

// The ring's edges of nonzero length, the one back to the first vertex included.
std::vector<RefEdge> refEdgesOf(const Ring& ring, std::size_t r) {
    std::vector<RefEdge> edges;
    const std::size_t n = ring.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        if (ring[2 * i] == ring[2 * j] && ring[2 * i + 1] == ring[2 * j + 1]) continue;
        edges.push_back({{ring[2 * i], ring[2 * i + 1]}, {ring[2 * j], ring[2 * j + 1]}, r, i});
    }
    return edges;
}

// Rings whose vertices all lie on one line are left out: every vertex on the line of the first edge.
std::vector<std::vector<RefEdge>> refRings(const std::vector<Ring>& rings) {
    std::vector<std::vector<RefEdge>> out;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        out.push_back(refEdgesOf(rings[r], r));
        bool flat = true;
        for (const RefEdge& e : out.back()) flat = flat && refOrientation(out.back()[0].a, out.back()[0].b, e.b) == 0;
        if (flat) out.back().clear();
    }
    return out;
}

Crossing refCrossing(const std::vector<Ring>& rings) {
    std::vector<RefEdge> edges;
    for (const auto& ring : refRings(rings)) edges.insert(edges.end(), ring.begin(), ring.end());
    for (std::size_t i = 0; i < edges.size(); ++i) {
        for (std::size_t j = i + 1; j < edges.size(); ++j) {
            const RefEdge &e = edges[i], &f = edges[j];
            const int o1 = refOrientation(e.a, e.b, f.a), o2 = refOrientation(e.a, e.b, f.b);
            const int o3 = refOrientation(f.a, f.b, e.a), o4 = refOrientation(f.a, f.b, e.b);
            if (o1 * o2 < 0 && o3 * o4 < 0) return std::tuple{e.ring, e.vertex, f.ring, f.vertex};
        }
    }
    return std::nullopt;
}

enum class RefPlace { outside, boundary, inside };

// The signed count of the edges that a ray from p toward growing X crosses,
// each edge taken over Y half-open, the crossing's X in rationals.
RefPlace refPlace(const std::vector<RefEdge>& ring, const RefPoint& p) {
    int winding = 0;
    for (const RefEdge& e : ring) {
        if ((e.a.x == p.x && e.a.y == p.y) || (e.b.x == p.x && e.b.y == p.y)) return RefPlace::boundary;
        if (e.a.y == e.b.y) {
            if (e.a.y == p.y && (e.a.x < p.x) != (e.b.x < p.x)) return RefPlace::boundary;
            continue;
        }
        if ((e.a.y <= p.y) == (e.b.y <= p.y)) continue;
        const mpq_class x = e.a.x + (p.y - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y);
        if (x == p.x) return RefPlace::boundary;
        if (x > p.x) winding += e.b.y > e.a.y ? 1 : -1;
    }
    return winding != 0 ? RefPlace::inside : RefPlace::outside;
}

RefPlace refHolePlace(const Ring& hole, const std::vector<RefEdge>& ring) {
    for (std::size_t i = 0; i < hole.size() / 2; ++i) {
        const RefPlace place = refPlace(ring, {hole[2 * i], hole[2 * i + 1]});
        if (place != RefPlace::boundary) return place;
    }
    return RefPlace::boundary;
}

std::optional<std::size_t> refMisplacedHole(const std::vector<Ring>& rings) {
    const auto edges = refRings(rings);
    if (edges.empty() || edges[0].empty()) return std::nullopt;
    for (std::size_t h = 1; h < rings.size(); ++h) {
        if (edges[h].empty()) continue;
        if (refHolePlace(rings[h], edges[0]) == RefPlace::outside) return h;
        for (std::size_t g = 1; g < rings.size(); ++g) {
            if (g != h && !edges[g].empty() && refHolePlace(rings[h], edges[g]) == RefPlace::inside) return h;
        }
    }
    return std::nullopt;
}

// --- hand-made cases ---

struct CrossingCase {
    std::string name;
    std::vector<Ring> rings;
    Crossing expected;
};

// Fibonacci numbers F(n+1) F(n-1) - F(n)² = (-1)^n: points a unit of area
// (2^-60 m²) off a line 1 km long, where the filter cannot tell the side.
constexpr double kF56 = 225851433717, kF57 = 365435296162, kF58 = 591286729879, kF59 = 956722026041;

// Triangle a b e on the left of AB, and a triangle from C to two points right of AB.
std::vector<Ring> besideALongEdge(double cx, double cy) {
    const Ring left = {kX, kY, kX + kF59 * kUnit, kY + kF58 * kUnit, kX, kY + 1000};
    const Ring other = {kX + cx * kUnit, kY + cy * kUnit, kX + 600, kY + 100, kX + 500, kY};
    return {left, other};
}

// Far from the index, mixing 2^-40 and 2^50 (integers of 91 bits): the line Y = X and a
// ring from (2^49, 2^49 + dy) down across it.
std::vector<Ring> wideCase(double dy) {
    const Ring line = {0x1p-40, 0x1p-40, 0x1p50, 0x1p50, 0x1p-40, 0x1p50};
    const Ring other = {0x1p49, 0x1p49 + dy, 0x1p49, 0x1p48, 0x1p49 + 0x1p47, 0x1p48};
    return {line, other};
}

// Coordinates of 63 bits and small ones: A of ±1.5·2^62, C (1, 2) left of the line Y = X by 3·2^62 units.
std::vector<Ring> sixtyThreeBits() {
    const double b = 0x1.8p62;
    return {{-b, -b, b, b, -b, b}, {1, 2, 3, -5, 4, -5}};
}

// Far from the index, where the differences round: C left of AB, where the
// doubles' determinant is -2^34 (the exact one about 1.08e8), within the
// filter's bound of |l| + |r| = 1.6e26 but not within 2^-60 of it.
std::vector<Ring> roundedDifferences() {
    const double ax = -0x1.9c3b28b9e3828p+44, ay = -0x1.49c8ed61833ecp+41;
    const double bx = -0x1.c2f7e930c44b4p+12, by = -0x1.68c65427036f7p+9;
    const double cx = -0x1.d5f5947453b00p+26, cy = -0x1.77f7a9f6a959ap+23;
    return {{ax, ay, bx, by, ax, by}, {cx, cy, cx + 1e5, cy - 1e6, cx + 2e5, cy - 1e6}};
}

TEST(RingCrossings, HandMadeCases) {
    const Crossing none;
    const std::vector<CrossingCase> cases = {
        {"a square", {kSquare}, none},
        {"a bow tie", {local({0, 0, 2, 2, 2, 0, 0, 2})}, std::tuple{0, 0, 0, 2}},
        {"a bow tie closed", {local({0, 0, 2, 2, 2, 0, 0, 2, 0, 0})}, std::tuple{0, 0, 0, 2}},
        {"a bow tie with zero-length edges", {local({0, 0, 0, 0, 2, 2, 2, 2, 2, 0, 0, 2, 0, 0})},
         std::tuple{0, 1, 0, 4}},
        {"a figure eight touching at a vertex", {local({0, 0, 1, 1, 3, 0, 3, 2, 1, 1, 0, 3})}, none},
        {"a hole crossing the exterior", {kSquare, local({8, 4, 8, 6, 12, 6, 12, 4})}, std::tuple{0, 2, 1, 1}},
        {"the first pair by ring, then vertex",
         {kSquare, local({20, 0, 22, 2, 22, 0, 20, 2}), local({8, 4, 8, 6, 12, 6, 12, 4})},
         std::tuple{0, 2, 2, 1}},
        {"a hole touching the exterior's corner", {kSquare, local({0, 0, 3, 5, 5, 3})}, none},
        {"a hole's vertex on an exterior edge", {kSquare, local({0, 5, 3, 7, 3, 3})}, none},
        {"a hole along an exterior edge", {kSquare, local({0, 3, 0, 6, 4, 6, 4, 3})}, none},
        {"a ring overlapping its own edge", {local({0, 0, 4, 0, 4, 2, 2, 0, 1, 0})}, none},
        {"a spike retracing itself", {local({0, 0, 0, 10, 5, 10, 5, 15, 5, 10, 10, 10, 10, 0})}, none},
        {"a ring of two vertices is left out", {kSquare, local({-1, 5, 11, 5})}, none},
        {"a ring along one line is left out", {kSquare, local({-1, 5, 11, 5, 3, 5})}, none},
        {"a ring of no area off one line counts", {kSquare, local({-1, 5, 11, 5, 11, 6, 11, 5})},
         std::tuple{0, 0, 1, 0}},
        {"a crossing one unit from an endpoint",
         {local({0, 0, 0, 10, -5, 5}), local({-1, kUnit, 1, kUnit, 0, -3})}, std::tuple{0, 0, 1, 0}},
        {"through the endpoint", {local({0, 0, 0, 10, -5, 5}), local({-1, 0, 1, 0, 0, -3})}, none},
        {"one unit short of the endpoint", {local({0, 0, 0, 10, -5, 5}), local({-1, -kUnit, 1, -kUnit, 0, -3})},
         none},
        {"one unit of area left of a long edge", besideALongEdge(kF58, kF57), std::tuple{0, 0, 1, 0}},
        {"one unit of area right of a long edge", besideALongEdge(kF57, kF56), none},
        {"wide integers: 1/8 across", wideCase(0x1p-3), std::tuple{0, 0, 1, 0}},
        {"wide integers: on the line", wideCase(0), none},
        {"wide integers: 1/16 short", wideCase(-0x1p-4), none},
        {"integers of 63 bits", sixtyThreeBits(), std::tuple{0, 0, 1, 0}},
        {"a sign that the rounded differences reverse", roundedDifferences(), std::tuple{0, 0, 1, 0}},
    };
    for (const CrossingCase& c : cases) {
        EXPECT_EQ(tupleOf(sheets::properCrossing(c.rings)), c.expected) << c.name;
        EXPECT_EQ(refCrossing(c.rings), c.expected) << c.name << " (the reference)";
    }
}

struct HoleCase {
    std::string name;
    std::vector<Ring> rings;
    std::optional<std::size_t> expected;
};

TEST(RingCrossings, HandMadeHoles) {
    const Ring inside = local({2, 2, 2, 4, 4, 4, 4, 2}), outside = local({12, 2, 12, 4, 14, 4, 14, 2});
    const Ring big = local({1, 1, 1, 8, 8, 8, 8, 1});
    const Ring clockwise = local({0, 0, 10, 0, 10, 10, 0, 10});
    const std::vector<HoleCase> cases = {
        {"a hole inside", {kSquare, inside}, std::nullopt},
        {"a hole outside", {kSquare, outside}, 1},
        {"the second of two holes outside", {kSquare, inside, outside}, 2},
        {"a closed hole outside a closed exterior",
         {local({0, 0, 0, 10, 10, 10, 10, 0, 0, 0}), local({12, 2, 12, 4, 14, 4, 14, 2, 12, 2})}, 1},
        {"a hole inside the hole before it", {kSquare, big, inside}, 2},
        {"a hole inside the hole after it", {kSquare, inside, big}, 1},
        {"a hole inside another, touching it", {kSquare, big, local({1, 1, 3, 4, 4, 3})}, 2},
        {"a hole touching the exterior's corner", {kSquare, local({0, 0, 3, 5, 5, 3})}, std::nullopt},
        {"a hole along an exterior edge", {kSquare, local({0, 3, 0, 6, 4, 6, 4, 3})}, std::nullopt},
        {"a hole on the exterior's own ring", {kSquare, kSquare}, std::nullopt},
        {"holes touching at a vertex", {kSquare, local({1, 1, 1, 3, 3, 3, 3, 1}), local({3, 3, 3, 5, 5, 5, 5, 3})},
         std::nullopt},
        {"holes sharing an edge", {kSquare, local({1, 1, 1, 3, 3, 3, 3, 1}), local({1, 3, 1, 5, 3, 5, 3, 3})},
         std::nullopt},
        {"on the exterior, then outside", {kSquare, local({0, 5, -2, 6, -2, 4})}, 1},
        {"on the exterior, then inside", {kSquare, local({0, 5, 2, 6, 2, 4})}, std::nullopt},
        {"a clockwise exterior, a hole inside", {clockwise, inside}, std::nullopt},
        {"a clockwise exterior, a hole outside", {clockwise, outside}, 1},
        {"a hole of two vertices outside is left out", {kSquare, local({12, 2, 14, 4})}, std::nullopt},
        {"a hole along one line outside is left out", {kSquare, local({12, 2, 14, 4, 13, 3})}, std::nullopt},
        {"an exterior along one line", {local({0, 0, 10, 10, 5, 5}), outside}, std::nullopt},
        {"an exterior of two vertices", {local({0, 0, 10, 10}), outside}, std::nullopt},
        {"a hole one unit of area outside", besideALongEdge(kF57, kF56), 1},
        {"a hole one unit of area inside", besideALongEdge(kF58, kF57), std::nullopt},
        {"a hole one unit outside an edge", {kSquare, local({5, -kUnit, 6, -5, 4, -5})}, 1},
        {"a hole in a lobe of a bow-tie exterior", {local({0, 0, 0, 10, 10, 0, 10, 10}), local({1, 4, 1, 6, 2, 5})},
         std::nullopt},
    };
    for (const HoleCase& c : cases) {
        EXPECT_EQ(sheets::misplacedHole(c.rings), c.expected) << c.name;
        EXPECT_EQ(refMisplacedHole(c.rings), c.expected) << c.name << " (the reference)";
    }
}

// --- seeded polygons ---

// A coordinate near `base`: on a grid of metres (collinear and touching edges,
// shared vertices), a unit or two in the last place from it, or any multiple of 2^-16 m.
double nearby(SeededRandom& random, double base, int spread) {
    double v = base + static_cast<double>(random.below(static_cast<std::uint64_t>(2 * spread + 1))) - spread;
    switch (random.below(4)) {
        case 0: return v;
        case 1: return v;
        case 2:
            for (std::uint64_t k = random.below(2) + 1; k-- > 0;) {
                v = std::nextafter(v, random.chance(50) ? 0.0 : 1e300);
            }
            return v;
        default: return v + static_cast<double>(random.below(1 << 16)) * 0x1p-16;
    }
}

// Far from the index: small integers times 2^-60 to 2^60, so that the exact
// orientations need integers wider than 64 bits; or values of 61 to 63 bits
// with small integers, at the edge of the 64-bit differences.
double scattered(SeededRandom& random, bool huge) {
    const double v = static_cast<double>(random.below(7)) - 3;
    if (huge) {
        if (random.chance(50)) return v;
        return v * 0x1p61 + (random.chance(50) ? v * 0x1p60 : 0.0);
    }
    const int exponent = static_cast<int>(random.below(5)) * 30 - 60;
    return std::ldexp(v, exponent) + (random.chance(20) ? 0x1p-70 : 0.0);
}

enum class Style { nearFrames, wide, huge };

std::vector<Ring> seededRings(SeededRandom& random, Style style, std::size_t fewest = 3) {
    std::vector<Ring> rings(1 + random.below(3));
    for (std::size_t r = 0; r < rings.size(); ++r) {
        const int spread = r == 0 ? 3 : 1 + static_cast<int>(random.below(2));
        const std::size_t n = fewest + random.below(fewest + 3);
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0 && random.chance(8)) {  // a zero-length edge
                rings[r].push_back(rings[r][rings[r].size() - 2]);
                rings[r].push_back(rings[r][rings[r].size() - 2]);
                continue;
            }
            for (const double base : {kX, kY}) {
                rings[r].push_back(style == Style::nearFrames ? nearby(random, base, spread)
                                                              : scattered(random, style == Style::huge));
            }
        }
        if (random.chance(30)) {  // closed
            rings[r].push_back(rings[r][0]);
            rings[r].push_back(rings[r][1]);
        }
    }
    return rings;
}

TEST(RingCrossings, SeededPolygonsAgainstRationals) {
    SeededRandom random{20270102};
    const long count = testing_support::scaledCount(4000);
    long crossings = 0, misplaced = 0;
    for (long k = 0; k < count; ++k) {
        const Style style = k % 8 == 7 ? Style::wide : (k % 8 == 6 ? Style::huge : Style::nearFrames);
        const std::vector<Ring> rings = seededRings(random, style);
        const Crossing expected = refCrossing(rings);
        ASSERT_EQ(tupleOf(sheets::properCrossing(rings)), expected) << "polygon " << k;
        const std::optional<std::size_t> hole = refMisplacedHole(rings);
        ASSERT_EQ(sheets::misplacedHole(rings), hole) << "polygon " << k;
        crossings += expected ? 1 : 0;
        misplaced += hole ? 1 : 0;
    }
    // Rings of 20 to 60 vertices: many chains, sorted and swept.
    for (long k = 0; k < testing_support::scaledCount(200); ++k) {
        const std::vector<Ring> rings = seededRings(random, Style::nearFrames, 20);
        ASSERT_EQ(tupleOf(sheets::properCrossing(rings)), refCrossing(rings)) << "long polygon " << k;
        ASSERT_EQ(sheets::misplacedHole(rings), refMisplacedHole(rings)) << "long polygon " << k;
    }
    // Both answers of each check are well represented.
    EXPECT_GT(crossings, count / 10);
    EXPECT_LT(crossings, count * 9 / 10);
    EXPECT_GT(misplaced, count / 20);
    EXPECT_LT(misplaced, count * 9 / 10);
}

}  // namespace
}  // namespace naroze
