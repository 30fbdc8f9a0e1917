#include "sheets/ring_crossings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "sheets/wide_integer.h"

namespace naroze::sheets {
namespace {

struct Point {
    double x, y;
    friend bool operator==(const Point&, const Point&) = default;
};

Point vertexOf(const Ring& ring, std::size_t i) { return {ring[2 * i], ring[2 * i + 1]}; }

// A finite double as odd · 2^low, |value| < 2^high; zero as odd 0.
struct Binary {
    std::int64_t odd = 0;
    int low = 0, high = 0;
};

Binary binaryOf(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);  // std::bit_cast is missing from the page's C++ library
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    int exponent = -1074;
    if (field != 0) {
        mantissa |= std::uint64_t{1} << 52;
        exponent = field - 1075;
    }
    if (mantissa == 0) return {};
    const int zeros = std::countr_zero(mantissa);
    mantissa >>= zeros;
    const auto odd = static_cast<std::int64_t>(mantissa);
    const int width = static_cast<int>(std::bit_width(mantissa));
    return {(bits >> 63) != 0 ? -odd : odd, exponent + zeros, exponent + zeros + width};
}

// (bx - ax)(cy - ay) against (by - ay)(cx - ax) on the coordinates as integers
// times 2^-shift: of at most 62 bits in WideInteger<4> (differences of 63 bits,
// products of 126), else of up to 2,098 bits (any finite doubles) in 4,224.
int integerSign(const Binary (&b)[6], int shift, int bits) {
    if (bits <= 62) {
        using W = WideInteger<4>;
        std::int64_t v[6];
        for (int i = 0; i < 6; ++i) v[i] = b[i].odd == 0 ? 0 : b[i].odd * (std::int64_t{1} << (b[i].low - shift));
        return compare(W::of(v[2] - v[0]) * W::of(v[5] - v[1]), W::of(v[3] - v[1]) * W::of(v[4] - v[0]));
    }
    using W = WideInteger<132>;
    W w[6];
    for (int i = 0; i < 6; ++i) {
        if (b[i].odd != 0) w[i] = W::of(b[i].odd).shiftedLeft(b[i].low - shift);
    }
    return compare((w[2] - w[0]) * (w[5] - w[1]), (w[3] - w[1]) * (w[4] - w[0]));
}

int exactOrientation(const Point& a, const Point& b, const Point& c) {
    // A product with a difference of equal coordinates is exactly zero.
    if ((b.x == a.x || c.y == a.y) && (b.y == a.y || c.x == a.x)) return 0;
    const double v[6] = {a.x, a.y, b.x, b.y, c.x, c.y};
    Binary bin[6];
    int low = 2000, high = -2000;
    for (int i = 0; i < 6; ++i) {
        if (!std::isfinite(v[i])) return 0;
        bin[i] = binaryOf(v[i]);
        if (bin[i].odd == 0) continue;
        low = std::min(low, bin[i].low);
        high = std::max(high, bin[i].high);
    }
    return integerSign(bin, low, high - low);
}

// The sign of (bx - ax)(cy - ay) - (by - ay)(cx - ax): positive where C lies
// left of AB. The filter's bound, 2^-51 of |l| + |r|, is Shewchuk's
// (3 + 16ε)ε with room for the double rounding of an x87 unit; below 2^-960
// an underflow could exceed it, above the largest double l or r overflowed.
int orientation(const Point& a, const Point& b, const Point& c) {
    const double l = (b.x - a.x) * (c.y - a.y);
    const double r = (b.y - a.y) * (c.x - a.x);
    const double det = l - r;
    const double sum = std::fabs(l) + std::fabs(r);
    if (sum >= 0x1p-960 && sum <= 0x1.fffffffffffffp+1023) {
        const double bound = 0x1p-51 * sum;
        if (det > bound) return 1;
        if (det < -bound) return -1;
    }
    return exactOrientation(a, b, c);
}

// An edge with its range along the sweep's axis and across it.
struct Edge {
    Point a, b;
    double lo, hi, acrossLo, acrossHi;
    std::size_t ring, vertex;
};

// A run of a ring's edges monotone along the axis, edges [begin, end) in the
// ring's order, rising or falling; its edges' ranges along the axis follow one
// another, so no two of them cross.
struct Chain {
    std::size_t begin, end;
    bool falling;
    double lo, hi, acrossLo, acrossHi;
};

// Whether two edges' or chains' boxes overlap with area, without branches (&
// not &&): most pairs tested do not, unpredictably.
template <class Boxed>
bool boxesOverlap(const Boxed& p, const Boxed& q) {
    return (p.lo < q.hi) & (q.lo < p.hi) & (p.acrossLo < q.acrossHi) & (q.acrossLo < p.acrossHi);
}

bool properlyCross(const Edge& e, const Edge& f) {
    if (e.a == f.a || e.a == f.b || e.b == f.a || e.b == f.b) return false;
    const int o1 = orientation(e.a, e.b, f.a);
    if (o1 == 0 || orientation(e.a, e.b, f.b) != -o1) return false;
    const int o3 = orientation(f.a, f.b, e.a);
    return o3 != 0 && orientation(f.a, f.b, e.b) == -o3;
}

// Whether all the ring's vertices lie on one line (fewer than three distinct
// ones among them): a ring of no area that the cut leaves out.
bool flat(const Ring& ring) {
    const std::size_t n = ring.size() / 2;
    if (n == 0) return true;
    const Point a = vertexOf(ring, 0);
    std::size_t i = 1;
    while (i < n && vertexOf(ring, i) == a) ++i;
    if (i == n) return true;
    const Point b = vertexOf(ring, i);
    for (++i; i < n; ++i) {
        if (orientation(a, b, vertexOf(ring, i)) != 0) return false;
    }
    return true;
}

enum class Place { outside, boundary, inside };

// Where p lies against the ring: on its boundary, else by its winding number
// (Sunday's half-open rule on Y, each sign exact).
Place placeOf(const Ring& ring, const Point& p) {
    const std::size_t n = ring.size() / 2;
    int winding = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = vertexOf(ring, i), b = vertexOf(ring, (i + 1) % n);
        if (a == b) continue;
        const bool inBox = std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
                           p.y <= std::max(a.y, b.y);
        const bool upward = a.y <= p.y && p.y < b.y, downward = b.y <= p.y && p.y < a.y;
        if (!inBox && !upward && !downward) continue;
        const int side = orientation(a, b, p);
        if (inBox && side == 0) return Place::boundary;
        if (upward && side > 0) ++winding;
        if (downward && side < 0) --winding;
    }
    return winding != 0 ? Place::inside : Place::outside;
}

// Where the hole's first vertex off the ring's boundary lies; boundary when none is off it.
Place holePlace(const Ring& hole, const Ring& ring) {
    for (std::size_t i = 0; i < hole.size() / 2; ++i) {
        const Place place = placeOf(ring, vertexOf(hole, i));
        if (place != Place::boundary) return place;
    }
    return Place::boundary;
}

struct Box {
    double xmin, xmax, ymin, ymax;
    std::size_t ring;
};

Box boxOf(const Ring& ring, std::size_t index) {
    Box box{ring[0], ring[0], ring[1], ring[1], index};
    for (std::size_t i = 1; i < ring.size() / 2; ++i) {
        const Point p = vertexOf(ring, i);
        box.xmin = std::min(box.xmin, p.x), box.xmax = std::max(box.xmax, p.x);
        box.ymin = std::min(box.ymin, p.y), box.ymax = std::max(box.ymax, p.y);
    }
    return box;
}

}  // namespace

std::optional<RingCrossing> properCrossing(const std::vector<Ring>& rings) {
    thread_local std::vector<Edge> edges;
    thread_local std::vector<Chain> chains;
    edges.clear();
    chains.clear();
    constexpr double kHuge = std::numeric_limits<double>::infinity();
    double xmin = kHuge, xmax = -kHuge, ymin = kHuge, ymax = -kHuge, lengthX = 0, lengthY = 0;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        const Ring& ring = rings[r];
        if (flat(ring)) continue;
        const std::size_t n = ring.size() / 2;
        for (std::size_t i = 0; i < n; ++i) {
            const Point a = vertexOf(ring, i), b = vertexOf(ring, i + 1 < n ? i + 1 : 0);
            if (a == b) continue;
            edges.push_back({a, b, 0, 0, 0, 0, r, i});
            xmin = std::min(xmin, a.x), xmax = std::max(xmax, a.x);
            ymin = std::min(ymin, a.y), ymax = std::max(ymax, a.y);
            lengthX += std::fabs(b.x - a.x), lengthY += std::fabs(b.y - a.y);
        }
    }
    // Along the axis where the edges' ranges cover the polygon's fewer times
    // (a long parcel along Y swept along X would meet nearly every pair).
    const bool alongX = lengthX * (ymax - ymin) <= lengthY * (xmax - xmin);
    // Each edge extends the last chain, or starts one where the ring or the
    // direction along the axis changes (a flat edge counted rising), without
    // branches: a parcel's chains are short, their ends unpredictable.
    chains.resize(edges.size());
    std::size_t count = 0;
    Chain run{0, 0, false, 0, 0, 0, 0};
    for (std::size_t i = 0; i < edges.size(); ++i) {
        Edge& e = edges[i];
        const double from = alongX ? e.a.x : e.a.y, to = alongX ? e.b.x : e.b.y;
        const double across1 = alongX ? e.a.y : e.a.x, across2 = alongX ? e.b.y : e.b.x;
        e.lo = std::min(from, to), e.hi = std::max(from, to);
        e.acrossLo = std::min(across1, across2), e.acrossHi = std::max(across1, across2);
        const bool falling = to < from;
        const bool fresh = i == 0 || e.ring != edges[i - 1].ring || falling != run.falling;
        count += fresh ? 1 : 0;
        run.begin = fresh ? i : run.begin;
        run.end = i + 1;
        run.falling = falling;
        run.lo = fresh ? e.lo : std::min(run.lo, e.lo);
        run.hi = fresh ? e.hi : std::max(run.hi, e.hi);
        run.acrossLo = fresh ? e.acrossLo : std::min(run.acrossLo, e.acrossLo);
        run.acrossHi = fresh ? e.acrossHi : std::max(run.acrossHi, e.acrossHi);
        chains[count - 1] = run;
    }
    chains.resize(count);
    // A parcel's few chains are paired all with all; many are sorted by lo and
    // swept, each paired with those that begin before it ends.
    const bool swept = count > 16;
    if (swept) std::sort(chains.begin(), chains.end(), [](const Chain& p, const Chain& q) { return p.lo < q.lo; });
    // Edges are numbered in the rings' order, so the first pair is the least (lesser, greater) number pair.
    std::optional<std::pair<std::size_t, std::size_t>> first;
    const auto test = [&](std::size_t i, std::size_t j) {
        const Edge &e = edges[i], &f = edges[j];
        // A crossing point inside both edges lies strictly inside both boxes' ranges.
        if (!boxesOverlap(e, f) || !properlyCross(e, f)) return;
        const std::pair<std::size_t, std::size_t> pair = std::minmax(i, j);
        if (!first || pair < *first) first = pair;
    };
    // A chain's n-th edge in the axis's order, and the first whose range ends past `lo`.
    const auto at = [](const Chain& k, std::size_t n) { return k.falling ? k.end - 1 - n : k.begin + n; };
    const auto firstPast = [&](const Chain& k, double lo) {
        std::size_t from = 0, to = k.end - k.begin;
        while (from < to) {
            const std::size_t mid = from + (to - from) / 2;
            if (edges[at(k, mid)].hi > lo) {
                to = mid;
            } else {
                from = mid + 1;
            }
        }
        return from;
    };
    for (std::size_t p = 0; p < chains.size(); ++p) {
        const Chain& c = chains[p];
        for (std::size_t q = p + 1; q < chains.size() && (!swept || chains[q].lo < c.hi); ++q) {
            const Chain& d = chains[q];
            if (!boxesOverlap(c, d)) continue;
            // The two chains' edges in the axis's order, merged over the range both cover.
            std::size_t m = firstPast(c, d.lo), n = firstPast(d, c.lo);
            while (m < c.end - c.begin && n < d.end - d.begin) {
                const std::size_t i = at(c, m), j = at(d, n);
                if (edges[i].lo >= d.hi || edges[j].lo >= c.hi) break;
                test(i, j);
                const bool before = edges[i].hi < edges[j].hi;
                m += before ? 1 : 0;
                n += before ? 0 : 1;
            }
        }
    }
    if (!first) return std::nullopt;
    const Edge& a = edges[first->first];
    const Edge& b = edges[first->second];
    return RingCrossing{a.ring, a.vertex, b.ring, b.vertex};
}

std::optional<std::size_t> misplacedHole(const std::vector<Ring>& rings) {
    if (rings.size() < 2 || flat(rings[0])) return std::nullopt;
    thread_local std::vector<Box> holes;
    holes.clear();
    for (std::size_t h = 1; h < rings.size(); ++h) {
        if (!flat(rings[h])) holes.push_back(boxOf(rings[h], h));
    }
    std::optional<std::size_t> first;
    const auto misplaced = [&](std::size_t h) {
        if (!first || h < *first) first = h;
    };
    for (const Box& hole : holes) {
        if (holePlace(rings[hole.ring], rings[0]) == Place::outside) misplaced(hole.ring);
    }
    // A vertex strictly inside another hole lies within that hole's box.
    std::sort(holes.begin(), holes.end(), [](const Box& p, const Box& q) { return p.xmin < q.xmin; });
    for (std::size_t i = 0; i < holes.size(); ++i) {
        for (std::size_t j = i + 1; j < holes.size() && holes[j].xmin <= holes[i].xmax; ++j) {
            const Box &p = holes[i], &q = holes[j];
            if (q.ymin > p.ymax || p.ymin > q.ymax) continue;
            if (holePlace(rings[p.ring], rings[q.ring]) == Place::inside) misplaced(p.ring);
            if (holePlace(rings[q.ring], rings[p.ring]) == Place::inside) misplaced(q.ring);
        }
    }
    return first;
}

}  // namespace naroze::sheets
