/*
 * Turns rings of doubles into exact rationals and answers from them: whole areas, the area on each
 * sheet, and whether rings cross, fold back or contain one another. Each public function that
 * takes rings converts them through exactRing first, so the loops that wrap from the last vertex
 * to the first work on closed and open rings alike. sheetAreas gets its first frame from
 * frameAround, moves on by stepOf's sizes and takes each id from sheetIdAt at the frame's centre.
 * Areas stay exact until roundedUnits.
 */
#include "polygon_model.h"

#include <map>

#include "sheets_model.h"

namespace naroze::reference {
namespace {

mpq_class minOf(const mpq_class& a, const mpq_class& b) { return a < b ? a : b; }
mpq_class maxOf(const mpq_class& a, const mpq_class& b) { return a < b ? b : a; }

// x grows northward and y eastward: orientedAreaIn holds x against south and north, y against west
// and east.
struct Q {
    mpq_class x, y;
};

using QRing = std::vector<Q>;

// A finite double converts without rounding. A last number without a partner is ignored.
QRing exactRing(const std::vector<double>& v) {
    QRing r;
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) r.push_back({mpq_class(v[i]), mpq_class(v[i + 1])});
    if (r.size() > 1 && r.front().x == r.back().x && r.front().y == r.back().y) r.pop_back();
    return r;
}

// The shoelace sum, positive when the ring turns from +x towards +y: (0,0) (1,0) (1,1) (0,1) gives
// 0 + 1 + 1 + 0 = 2, halved to 1.
mpq_class signedArea(const QRing& r) {
    mpq_class twice = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const Q& a = r[i];
        const Q& b = r[(i + 1) % r.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
}

// Rounds towards minus infinity, not towards zero: -1/2 gives -1, so a coordinate below an origin
// falls in the row or column before it.
mpz_class floorOf(const mpq_class& q) {
    mpz_class r;
    mpz_fdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    return r;
}

// One step of the clip: the part of the ring where keep(p) ≥ 0, keep linear.
template <typename Keep>
QRing clipped(const QRing& in, Keep keep) {
    QRing out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const Q& a = in[i];
        const Q& b = in[(i + 1) % in.size()];
        const mpq_class ka = keep(a), kb = keep(b);
        if (ka >= 0) out.push_back(a);
        // A vertex on the line is kept as a vertex, so a cut point is added only between strictly
        // opposite sides. With ka = 3 and kb = -1 the share is 3/4.
        if ((ka >= 0) != (kb >= 0) && ka != 0 && kb != 0) {
            const mpq_class t = ka / (ka - kb);
            out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    }
    return out;
}

// The exterior counterclockwise in (X, Y), the holes clockwise.
mpq_class orientedAreaIn(const QRing& r, bool exterior, const ModelFrame& f) {
    QRing c = clipped(r, [&](const Q& p) { return p.x - f.south; });
    c = clipped(c, [&](const Q& p) { return f.north - p.x; });
    c = clipped(c, [&](const Q& p) { return p.y - f.west; });
    c = clipped(c, [&](const Q& p) { return f.east - p.y; });
    const mpq_class a = signedArea(r), inFrame = c.size() < 3 ? mpq_class(0) : signedArea(c);
    // The whole ring's turn decides the sign, so rings may come in either direction: the
    // exterior's part counts as plus, a hole's as minus.
    return (a < 0) == exterior ? -inFrame : inFrame;
}

int sideOf(const Q& a, const Q& b, const Q& p) {
    const mpq_class c = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    return sgn(c);
}

bool onSegment(const Q& a, const Q& b, const Q& p) {
    return sideOf(a, b, p) == 0 && p.x >= minOf(a.x, b.x) && p.x <= maxOf(a.x, b.x) && p.y >= minOf(a.y, b.y) &&
           p.y <= maxOf(a.y, b.y);
}

// A proper crossing has each edge's ends strictly on both sides of the other. Touching ends and
// overlaps along one line give a zero side and are caught by onSegment.
bool meet(const Q& a, const Q& b, const Q& c, const Q& d) {
    const int s1 = sideOf(a, b, c), s2 = sideOf(a, b, d), s3 = sideOf(c, d, a), s4 = sideOf(c, d, b);
    if (s1 * s2 < 0 && s3 * s4 < 0) return true;
    return onSegment(a, b, c) || onSegment(a, b, d) || onSegment(c, d, a) || onSegment(c, d, b);
}

}  // namespace

mpq_class polygonArea(const ModelRings& rings) {
    mpq_class total = 0;
    for (std::size_t i = 0; i < rings.size(); ++i) {
        // The absolute value makes a ring's direction irrelevant; the holes are taken to lie
        // inside the exterior and apart from one another.
        const mpq_class a = abs(signedArea(exactRing(rings[i])));
        total += i == 0 ? a : -a;
    }
    return total;
}

ModelFrame frameAround(double x, double y, int denominator) {
    const Step step = stepOf(denominator);
    const mpq_class qx(x), qy(y);
    const mpq_class zoneWest = mpq_class(floorOf(qy / 1000000) * 1000000) + 332000;
    // At 1:5 000, x = 4926000 is 6000 above the origin; 6000 / 2500 floors to 2, so the frame runs
    // from 4925000 to 4927500. A point on a frame line gets the sheet north or east of it.
    const mpq_class south = mpq_class(floorOf((qx - 4920000) / step.x) * step.x) + 4920000;
    const mpq_class west = mpq_class(floorOf((qy - zoneWest) / step.y) * step.y) + zoneWest;
    return {south, west, south + step.x, west + step.y};
}

std::vector<std::pair<std::string, mpq_class>> sheetAreas(const ModelRings& rings, int denominator) {
    const Step step = stepOf(denominator);
    const QRing exterior = exactRing(rings.front());
    mpq_class lowX = exterior[0].x, highX = lowX, lowY = exterior[0].y, highY = lowY;
    for (const Q& p : exterior) {
        lowX = minOf(lowX, p.x), highX = maxOf(highX, p.x), lowY = minOf(lowY, p.y), highY = maxOf(highY, p.y);
    }
    const ModelFrame first = frameAround(lowX.get_d(), lowY.get_d(), denominator);
    std::map<std::pair<long, long>, std::pair<std::string, mpq_class>> found;  // by (-row, column)
    // The strict bounds leave out a sheet that would only begin at the box's high side, where the
    // polygon can have no area.
    for (long row = 0; first.south + row * step.x < highX; ++row) {
        for (long column = 0; first.west + column * step.y < highY; ++column) {
            const ModelFrame f{first.south + row * step.x, first.west + column * step.y,
                               first.south + (row + 1) * step.x, first.west + (column + 1) * step.y};
            mpq_class area = 0;
            for (std::size_t i = 0; i < rings.size(); ++i) area += orientedAreaIn(exactRing(rings[i]), i == 0, f);
            if (area == 0) continue;
            const mpq_class cx = (f.south + f.north) / 2, cy = (f.west + f.east) / 2;
            found[{-row, column}] = {sheetIdAt(cx.get_d(), cy.get_d(), denominator), area};
        }
    }
    std::vector<std::pair<std::string, mpq_class>> out;
    for (auto& [key, value] : found) out.push_back(value);
    return out;
}

mpz_class roundedUnits(const mpq_class& area, int decimals) {
    mpz_class ten = 1;
    for (int i = 0; i < decimals; ++i) ten *= 10;
    const mpq_class scaled = abs(area) * ten;
    // Adding a half and flooring the absolute value sends ties away from zero: 2.345 at two
    // decimals is 234.5, then 235, and -2.345 gives -235.
    const mpz_class units = floorOf(scaled + mpq_class(1, 2));
    return area < 0 ? mpz_class(-units) : units;
}

bool simpleRing(const std::vector<double>& ring) {
    const QRing r = exactRing(ring);
    const std::size_t n = r.size();
    if (n < 3) return false;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            // The last edge ends at vertex 0, where the first begins, so these two are neighbours
            // as well.
            const bool neighbours = j == i + 1 || (i == 0 && j == n - 1);
            const Q &a = r[i], &b = r[(i + 1) % n], &c = r[j], &d = r[(j + 1) % n];
            if (!neighbours) {
                if (meet(a, b, c, d)) return false;
            } else if (sideOf(a, b, j == i + 1 ? d : c) == 0) {
                // neighbours folding back on each other along one line
                const Q& other = j == i + 1 ? d : c;
                const Q& shared = j == i + 1 ? b : a;
                const Q& far = j == i + 1 ? a : b;
                // A positive dot product means both edges leave the shared vertex the same way:
                // with a = (0,0), b = (4,0), d = (2,0) it is (-2)(-4) = 8, a fold.
                if ((other.x - shared.x) * (far.x - shared.x) + (other.y - shared.y) * (far.y - shared.y) > 0) {
                    return false;
                }
            }
        }
    }
    return true;
}

bool ringInside(const std::vector<double>& inner, const std::vector<double>& outer) {
    const QRing a = exactRing(inner), b = exactRing(outer);
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < b.size(); ++j) {
            if (meet(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()])) return false;
        }
    }
    // Since no edges meet, the inner ring is wholly inside or wholly outside, and one vertex
    // decides for all.
    const Q& p = a.front();
    bool in = false;
    for (std::size_t j = 0; j < b.size(); ++j) {
        const Q& c = b[j];
        const Q& d = b[(j + 1) % b.size()];
        // Counting an end at p.x as below makes a vertex level with p count once, and keeps d.x -
        // c.x from being zero in the division.
        if ((c.x > p.x) == (d.x > p.x)) continue;
        const mpq_class y = c.y + (p.x - c.x) * (d.y - c.y) / (d.x - c.x);
        if (y > p.y) in = !in;
    }
    return in;
}

}  // namespace naroze::reference
