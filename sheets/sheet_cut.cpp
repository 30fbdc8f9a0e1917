#include "sheets/sheet_cut.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "sheets/exact_coordinate.h"
#include "sheets/ring_crossings.h"
#include "sheets/sheet_walk.h"

namespace naroze::sheets {
namespace {

using Exact = AreaInteger;
constexpr int kExtraBits = kFixedShift - kCoordinateShift;

// The numerators and fixed coordinates of a point, in 128 bits: see CutPoint.
using Narrow = WideInteger<4>;

Exact wide(std::int64_t v) { return Exact::of(v); }
Exact wide(const Narrow& v) { return v.resized<12>(); }
Narrow narrow(std::int64_t v) { return Narrow::of(v); }
// n · d exactly, for n below 2^110 (see CutPoint, FramePlace) and d below 2^54.
Exact times(const Narrow& n, std::int64_t d) { return productOf<12>(n, WideInteger<2>::of(d)); }

// A point of a piece: the doubles written, its exact coordinates from the
// zone's origin (X 4,920,000, the zone's west edge) in units of 2^-30 m as
// numerators over a positive common denominator (1 but at a crossing), and
// those coordinates to the nearest 2^-94 m for the areas.
//
// The bounds that keep them in 128 bits: a coordinate of the index times 2^30
// is an integer below 2^54 (exact_coordinate.h), and so is its offset from the
// origin, a frame line's and the difference of two (a crossing's denominator).
// A crossing's numerators are g·d below 2^108, or y·d + (g - x)(y' - y) below
// 2^109 (appendEdge); a fixed coordinate, 2^64 times a point of the segment's
// box, lies below 2^118.
struct CutPoint {
    double x, y;
    Narrow xn, yn;
    std::int64_t den;
    Narrow fx, fy;
    std::size_t vertex = kAddedPoint;  // the polygon's vertex it is
};

// The numerator / den in units of 2^-94 m, to the nearest (a tie away from 0):
// the numerator times 2^64 lies below 2^175, in 256 bits.
Narrow fixedOf(const Narrow& numerator, std::int64_t den) {
    if (den == 1) return numerator.shiftedLeft(kExtraBits);
    using Shifted = WideInteger<8>;
    const Shifted shifted = numerator.resized<8>().shiftedLeft(kExtraBits);
    std::uint64_t rest = 0;
    Shifted q = shifted.dividedMagnitude(static_cast<std::uint64_t>(den), rest);
    if (2 * rest >= static_cast<std::uint64_t>(den)) q += Shifted::of(1);
    return (shifted.negative() ? -q : q).resized<4>();
}

CutPoint pointOf(double x, double y, Narrow xn, Narrow yn, std::int64_t den) {
    if (den < 0) {
        xn = -xn, yn = -yn, den = -den;
    }
    CutPoint p{x, y, xn, yn, den, fixedOf(xn, den), fixedOf(yn, den)};
    return p;
}

// A crossing of the frame line X = line (onRow) or Y = line, over den: its
// fixed coordinate on that line is the line's, exactly (line · den / den).
CutPoint lineCrossing(double x, double y, Narrow xn, Narrow yn, std::int64_t den, bool onRow, std::int64_t line) {
    if (den < 0) {
        xn = -xn, yn = -yn, den = -den;
    }
    const Narrow exact = narrow(line).shiftedLeft(kExtraBits);
    return {x, y, xn, yn, den, onRow ? exact : fixedOf(xn, den), onRow ? fixedOf(yn, den) : exact};
}

bool samePoint(const CutPoint& a, const CutPoint& b) {
    if (!(a.x == b.x && a.y == b.y)) return false;
    if (a.den == b.den) return a.xn == b.xn && a.yn == b.yn;  // over one positive denominator
    return times(a.xn, b.den) == times(b.xn, a.den) && times(a.yn, b.den) == times(b.yn, a.den);
}

// The sum of the cross products x_i y_(i+1) - x_(i+1) y_i, as the sum of
// x_i (y_(i+1) - y_(i-1)): the same integer with half the products. A
// difference of fixed coordinates lies below 2^119, in 128 bits, a product
// below 2^237, and the sum of fewer than 2^50 of them (a ring held in memory)
// below 2^287, in 288. Where every point's denominator is 1 (vertices and
// frame corners), a fixed coordinate is its numerator (below 2^54) times 2^64:
// the sum is 2^128 times that of the numerators' products, each below
// 2^54 · 2^55, the sum below 2^159, in 192 bits.
Exact twiceAreaOf(const std::vector<CutPoint>& ring) {
    const std::size_t n = ring.size();
    if (n < 3) return {};
    if (std::all_of(ring.begin(), ring.end(), [](const CutPoint& p) { return p.den == 1; })) {
        WideInteger<6> sum;
        auto low = [](const Narrow& v) {
            return static_cast<std::int64_t>(v.limb[0] | std::uint64_t{v.limb[1]} << 32);
        };
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t before = low(ring[i == 0 ? n - 1 : i - 1].yn);
            const std::int64_t after = low(ring[i + 1 == n ? 0 : i + 1].yn);
            sum += productOf64(low(ring[i].xn), after - before).resized<6>();
        }
        return sum.resized<12>().shiftedLeft(2 * kExtraBits);
    }
    WideInteger<9> sum;
    for (std::size_t i = 0; i < n; ++i) {
        const Narrow& before = ring[i == 0 ? n - 1 : i - 1].fy;
        const Narrow& after = ring[i + 1 == n ? 0 : i + 1].fy;
        sum += productOf<9>(ring[i].fx, after - before);
    }
    return sum.resized<12>();
}

// The grid of one zone and scale, in units of 2^-30 m from the zone's origin.
struct Grid {
    int zone;
    Scale scale;
    std::int64_t originX, originY, stepX, stepY;
    std::int64_t metresX, metresY;

    CutPoint vertex(double x, double y, std::size_t number) const {
        CutPoint p = pointOf(x, y, narrow(exactCoordinate(x) - originX), narrow(exactCoordinate(y) - originY), 1);
        p.vertex = number;
        return p;
    }
    CutPoint node(std::int64_t row, std::int64_t column) const {
        const std::int64_t x = kRowOrigin + row * metresX, y = westEdgeOf(zone) + column * metresY;
        return pointOf(static_cast<double>(x), static_cast<double>(y), narrow(row * stepX), narrow(column * stepY), 1);
    }
};

struct Cell {
    std::int64_t row, column;
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct CellFrame {
    std::int64_t south, west, north, east;
};

CellFrame cellFrame(const Grid& grid, const Cell& c) {
    return {c.row * grid.stepX, c.column * grid.stepY, (c.row + 1) * grid.stepX, (c.column + 1) * grid.stepY};
}

// A stretch of a ring in one cell, from its start: the ring's vertex `point`
// where point < ring.size(), else the ring's added point point - ring.size().
struct Fragment {
    Cell cell;
    std::size_t point;
};

// A ring's walk: the sheets and crossings of one edge, and the ring's added
// points (crossings, nodes) and fragments; the buffers kept from ring to ring.
class CollectedWalk final : public WalkVisitor {
public:
    std::vector<Sheet> sheets;
    std::vector<std::pair<double, double>> crossings;
    void sheet(const Sheet& sheet) override { sheets.push_back(sheet); }
    void crossing(double x, double y) override { crossings.emplace_back(x, y); }
    std::vector<CutPoint> added;
    std::vector<Cell> cells;
    std::vector<Fragment> fragments;
};

// The fragments of edge i of the ring (from vertex i to the next), each in the
// cell on the polygon's side (its left), walked from the lesser end.
void appendEdge(const Grid& grid, const std::vector<CutPoint>& ring, std::size_t i, CollectedWalk& walk) {
    const CutPoint& a = ring[i];
    const CutPoint& b = ring[i + 1 == ring.size() ? 0 : i + 1];
    const bool reversed = b.x < a.x || (b.x == a.x && b.y < a.y);
    const CutPoint& p = reversed ? b : a;
    const CutPoint& q = reversed ? a : b;
    walk.sheets.clear();
    walk.crossings.clear();
    walkSegment(p.x, p.y, q.x, q.y, grid.zone, grid.scale, walk);
    std::vector<CutPoint>& points = walk.added;
    std::vector<Cell>& cells = walk.cells;
    const std::size_t base = points.size();
    cells.clear();
    for (std::size_t j = 0; j < walk.crossings.size(); ++j) {
        const Sheet& from = walk.sheets[j];
        const Sheet& to = walk.sheets[j + 1];
        const auto [x, y] = walk.crossings[j];
        const bool row = from.row != to.row, column = from.column != to.column;
        const std::int64_t g = std::max(from.row, to.row) * grid.stepX;
        const std::int64_t h = std::max(from.column, to.column) * grid.stepY;
        if (row && column) {
            points.push_back(grid.node(std::max(from.row, to.row), std::max(from.column, to.column)));
        } else if (row) {
            // Y = yP + (g - xP)(yQ - yP) / (xQ - xP), X = g, over xQ - xP (positive: walked from the lesser X).
            const std::int64_t d = exactCoordinate(q.x) - exactCoordinate(p.x);
            const Narrow yn = p.yn * narrow(d) + (narrow(g) - p.xn) * (q.yn - p.yn);
            points.push_back(lineCrossing(x, y, narrow(g) * narrow(d), yn, d, true, g));
        } else {
            const std::int64_t d = exactCoordinate(q.y) - exactCoordinate(p.y);
            const Narrow xn = p.xn * narrow(d) + (narrow(h) - p.yn) * (q.xn - p.xn);
            points.push_back(lineCrossing(x, y, xn, narrow(h) * narrow(d), d, false, h));
        }
    }
    for (const Sheet& s : walk.sheets) cells.push_back({s.row, s.column});
    if (reversed) {
        std::reverse(points.begin() + static_cast<std::ptrdiff_t>(base), points.end());
        std::reverse(cells.begin(), cells.end());
    }
    // Along a frame line the walk names the sheet north or east of it; the
    // polygon lies on the left: south of a line walked eastward, west of one walked southward.
    const std::int64_t ax = exactCoordinate(a.x) - grid.originX, ay = exactCoordinate(a.y) - grid.originY;
    const std::int64_t bx = exactCoordinate(b.x) - grid.originX, by = exactCoordinate(b.y) - grid.originY;
    if (ax == bx && ax % grid.stepX == 0) {
        for (Cell& c : cells) c.row = ax / grid.stepX - (by > ay ? 1 : 0);
    }
    if (ay == by && ay % grid.stepY == 0) {
        for (Cell& c : cells) c.column = ay / grid.stepY - (bx > ax ? 0 : 1);
    }
    for (std::size_t j = 0; j < cells.size(); ++j) {
        walk.fragments.push_back({cells[j], j == 0 ? i : ring.size() + base + j - 1});
    }
}

// The cell that holds every vertex of the ring off its frame lines, if one
// does: the cell, convex, then holds every edge, which the walk would find in
// that cell alone, with no crossing.
std::optional<Cell> cellHolding(const Grid& grid, const std::vector<CutPoint>& ring) {
    if (ring.empty()) return std::nullopt;
    const Cell cell{(exactCoordinate(ring[0].x) - grid.originX) / grid.stepX,
                    (exactCoordinate(ring[0].y) - grid.originY) / grid.stepY};
    const CellFrame f = cellFrame(grid, cell);
    for (const CutPoint& p : ring) {
        const std::int64_t x = exactCoordinate(p.x) - grid.originX, y = exactCoordinate(p.y) - grid.originY;
        if (!(x > f.south && x < f.north && y > f.west && y < f.east)) return std::nullopt;
    }
    return cell;
}

// A ring of a cell and twice its area.
struct RingArea {
    std::vector<CutPoint> points;
    Exact twice;
};

// A run of a ring within one cell, from where it enters the cell's frame to where it leaves it.
struct Chain {
    std::vector<CutPoint> points;
};

struct CellPieces {
    std::vector<Chain> chains;
    std::vector<RingArea> closedRings;
    double dy = 0;  // the change of Y along the polygon's boundary in the cell
    bool frameInside = false;
};

// A point's place along its cell's frame, counterclockwise in (X, Y) from the
// south-west corner: the side (0 west, 1 north, 2 east, 3 south, each from
// the corner it starts at) and the distance along it, numerator / denominator.
struct FramePlace {
    int side;
    Narrow along;  // below 2^110: a numerator (below 2^109) less a frame line's times the denominator
    std::int64_t den;
};

FramePlace placeOf(const CutPoint& p, const CellFrame& f) {
    const std::int64_t d = p.den;
    auto at = [&](const Narrow& n, std::int64_t v) { return compare(n, narrow(v) * narrow(d)); };
    if (at(p.yn, f.west) == 0 && at(p.xn, f.north) < 0) return {0, p.xn - narrow(f.south) * narrow(d), d};
    if (at(p.xn, f.north) == 0 && at(p.yn, f.east) < 0) return {1, p.yn - narrow(f.west) * narrow(d), d};
    if (at(p.yn, f.east) == 0 && at(p.xn, f.south) > 0) return {2, narrow(f.north) * narrow(d) - p.xn, d};
    return {3, narrow(f.east) * narrow(d) - p.yn, d};
}

int compareAlong(const FramePlace& a, const FramePlace& b) {
    if (a.side != b.side) return a.side < b.side ? -1 : 1;
    return compare(times(a.along, b.den), times(b.along, a.den));
}

CutPoint cornerOf(const Grid& grid, const Cell& c, int side) {
    switch (side) {
        case 0: return grid.node(c.row, c.column);
        case 1: return grid.node(c.row + 1, c.column);
        case 2: return grid.node(c.row + 1, c.column + 1);
        default: return grid.node(c.row, c.column + 1);
    }
}

// A point once, the polygon's vertex kept where a corner falls on it.
void appendPoint(std::vector<CutPoint>& ring, const CutPoint& p) {
    if (ring.empty() || !samePoint(ring.back(), p)) {
        ring.push_back(p);
    } else if (p.vertex != kAddedPoint) {
        ring.back().vertex = p.vertex;
    }
}

// The cell's rings through its frame: from each place where the polygon's
// boundary leaves the frame, along the frame counterclockwise (the polygon on
// the left) to the next place where it enters, the corners between included.
std::vector<std::vector<CutPoint>> linkedRings(const Grid& grid, const Cell& cell, const std::vector<Chain>& chains) {
    const CellFrame frame = cellFrame(grid, cell);
    struct Event {
        FramePlace place;
        int kind;  // 0 leaves, 1 enters: at one place leaving comes first
        std::size_t chain;
    };
    std::vector<Event> events;
    for (std::size_t k = 0; k < chains.size(); ++k) {
        events.push_back({placeOf(chains[k].points.back(), frame), 0, k});
        events.push_back({placeOf(chains[k].points.front(), frame), 1, k});
    }
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        const int c = compareAlong(a.place, b.place);
        return c != 0 ? c < 0 : a.kind < b.kind;
    });
    // Leaving opens a stretch of frame inside the polygon, entering closes it:
    // matched as parentheses from the place where the count is lowest.
    std::size_t start = 0;
    int balance = 0, lowest = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        balance += events[i].kind == 0 ? 1 : -1;
        if (balance < lowest) lowest = balance, start = i + 1;
    }
    std::vector<std::size_t> next(chains.size()), open;
    std::vector<FramePlace> leaving(chains.size(), FramePlace{0, {}, 1}), entering = leaving;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[(start + i) % events.size()];
        if (e.kind == 0) {
            open.push_back(e.chain);
            leaving[e.chain] = e.place;
        } else {
            next[open.back()] = e.chain;
            open.pop_back();
            entering[e.chain] = e.place;
        }
    }
    std::vector<std::vector<CutPoint>> rings;
    std::vector<bool> used(chains.size(), false);
    for (std::size_t first = 0; first < chains.size(); ++first) {
        if (used[first]) continue;
        std::vector<CutPoint> ring;
        std::size_t k = first;
        do {
            used[k] = true;
            for (const CutPoint& p : chains[k].points) appendPoint(ring, p);
            const FramePlace& from = leaving[k];
            const FramePlace& to = entering[next[k]];
            if (!(from.side == to.side && compareAlong(to, from) >= 0)) {
                int side = from.side;
                do {
                    side = (side + 1) % 4;
                    appendPoint(ring, cornerOf(grid, cell, side));  // a corner that is the entry, once
                } while (side != to.side);
            }
            k = next[k];
        } while (k != first);
        if (ring.size() > 1 && samePoint(ring.front(), ring.back())) {
            if (ring.back().vertex != kAddedPoint) ring.front().vertex = ring.back().vertex;
            ring.pop_back();
        }
        rings.push_back(std::move(ring));
    }
    return rings;
}

// Whether point p (a vertex) lies inside the ring, by the count of its edges
// that cross the ray from p toward greater Y.
bool inside(const CutPoint& p, const std::vector<CutPoint>& ring) {
    bool in = false;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const CutPoint& a = ring[i];
        const CutPoint& b = ring[(i + 1) % ring.size()];
        const bool aAbove = compare(wide(a.xn), times(p.xn, a.den)) > 0;
        const bool bAbove = compare(wide(b.xn), times(p.xn, b.den)) > 0;
        if (aAbove == bAbove) continue;
        const Exact dx = times(b.xn, a.den) - times(a.xn, b.den), dy = times(b.yn, a.den) - times(a.yn, b.den);
        const Exact px = times(p.xn, a.den) - wide(a.xn), py = times(p.yn, a.den) - wide(a.yn);
        const int cross = (dx * py - dy * px).sign();
        if (bAbove ? cross < 0 : cross > 0) in = !in;
    }
    return in;
}

struct PieceRings {
    std::vector<std::vector<CutPoint>> rings;
    Exact twice;
};

// The cell's rings as pieces: each exterior with the holes inside it.
std::vector<PieceRings> piecesOf(std::vector<RingArea> rings) {
    std::vector<PieceRings> pieces;
    std::vector<std::pair<std::vector<CutPoint>, Exact>> holes;
    for (RingArea& r : rings) {
        const int sign = r.twice.sign();
        if (sign > 0) {
            pieces.push_back({{std::move(r.points)}, r.twice});
        } else if (sign < 0) {
            holes.emplace_back(std::move(r.points), r.twice);
        }
    }
    if (pieces.empty()) return pieces;
    for (auto& [hole, twice] : holes) {
        // Owned by the one exterior that holds a vertex of it; a vertex on an
        // exterior's boundary may seem inside two, or none.
        std::size_t owner = 0;
        for (std::size_t v = 0; v < hole.size() && pieces.size() > 1; ++v) {
            std::size_t count = 0, found = 0;
            for (std::size_t e = 0; e < pieces.size(); ++e) {
                if (inside(hole[v], pieces[e].rings.front())) ++count, found = e;
            }
            if (count == 1) {
                owner = found;
                break;
            }
        }
        pieces[owner].rings.push_back(std::move(hole));
        pieces[owner].twice += twice;
    }
    std::erase_if(pieces, [](const PieceRings& p) { return p.twice.sign() <= 0; });
    return pieces;
}

// A ring's vertices as read: the closing vertex and repeats dropped.
std::vector<CutPoint> distinctVertices(const Grid& grid, const Ring& ring, std::size_t firstNumber) {
    std::vector<CutPoint> out;
    out.reserve(ring.size() / 2);
    for (std::size_t i = 0; i + 1 < ring.size(); i += 2) {
        if (!out.empty() && out.back().x == ring[i] && out.back().y == ring[i + 1]) continue;
        out.push_back(grid.vertex(ring[i], ring[i + 1], firstNumber + i / 2));
    }
    while (out.size() > 1 && out.back().x == out.front().x && out.back().y == out.front().y) out.pop_back();
    return out;
}

// Splits a ring into its cells' chains, or a ring in one cell alone.
void addRing(const Grid& grid, std::vector<CutPoint>&& ring, const Exact& twice, CollectedWalk& walk,
             std::map<std::pair<std::int64_t, std::int64_t>, CellPieces>& cells) {
    auto cellAt = [&](const Cell& c) -> CellPieces& { return cells[{-c.row, c.column}]; };
    if (const std::optional<Cell> holding = cellHolding(grid, ring)) {
        CellPieces& cell = cellAt(*holding);
        for (std::size_t i = 0; i < ring.size(); ++i) cell.dy += ring[i + 1 == ring.size() ? 0 : i + 1].y - ring[i].y;
        cell.closedRings.push_back({std::move(ring), twice});
        return;
    }
    walk.added.clear();
    walk.fragments.clear();
    for (std::size_t i = 0; i < ring.size(); ++i) appendEdge(grid, ring, i, walk);
    const std::vector<Fragment>& fragments = walk.fragments;
    auto start = [&](std::size_t k) -> const CutPoint& {
        const std::size_t at = fragments[k].point;
        return at < ring.size() ? ring[at] : walk.added[at - ring.size()];
    };
    const std::size_t n = fragments.size();
    CellPieces* current = nullptr;  // the cell of fragment i - 1, as the map's nodes stay put
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0 || !(fragments[i].cell == fragments[i - 1].cell)) current = &cellAt(fragments[i].cell);
        current->dy += start(i + 1 == n ? 0 : i + 1).y - start(i).y;
    }
    std::size_t first = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (!(fragments[i].cell == fragments[(i + n - 1) % n].cell)) {
            first = i;
            break;
        }
    }
    if (first == n) {
        // One fragment an edge: the ring itself, and its area.
        if (n == ring.size()) {
            cellAt(fragments[0].cell).closedRings.push_back({std::move(ring), twice});
            return;
        }
        std::vector<CutPoint> closed;
        closed.reserve(n);
        for (std::size_t k = 0; k < n; ++k) closed.push_back(start(k));
        const Exact area = twiceAreaOf(closed);
        cellAt(fragments[0].cell).closedRings.push_back({std::move(closed), area});
        return;
    }
    for (std::size_t done = 0; done < n;) {
        const std::size_t from = (first + done) % n;
        Chain chain;
        std::size_t k = from;
        do {
            chain.points.push_back(start(k));
            k = (k + 1) % n;
            ++done;
        } while (fragments[k].cell == fragments[from].cell && done < n);
        chain.points.push_back(start(k));
        cellAt(fragments[from].cell).chains.push_back(std::move(chain));
    }
}

}  // namespace

PolygonCut cutPolygon(const std::vector<Ring>& rings, Scale scale, int decimals) {
    PolygonCut cut;
    std::optional<int> zone;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        for (std::size_t v = 0; v + 1 < rings[r].size(); v += 2) {
            const double x = rings[r][v], y = rings[r][v + 1];
            // Within the zone found so far, as zoneOf would find (the zones do not overlap).
            if (zone && x >= static_cast<double>(kSouthEdge) && x < static_cast<double>(kNorthEdge) &&
                y >= static_cast<double>(westEdgeOf(*zone)) && y < static_cast<double>(eastEdgeOf(*zone))) {
                continue;
            }
            const std::optional<int> z = zoneOf(x, y);
            if (!z || (zone && *z != *zone)) {
                cut.failure = z ? PolygonCut::Failure::differentZones : PolygonCut::Failure::outsideIndex;
                cut.ring = r;
                cut.vertex = v / 2;
                return cut;
            }
            zone = z;
        }
    }
    if (!zone) return cut;
    const SheetSize size = sizeOf(scale);
    const Grid grid{*zone,
                    scale,
                    exactMetres(kRowOrigin),
                    exactMetres(westEdgeOf(*zone)),
                    exactMetres(size.x),
                    exactMetres(size.y),
                    size.x,
                    size.y};

    std::map<std::pair<std::int64_t, std::int64_t>, CellPieces> cells;  // by (-row, column): the index's order
    Exact twicePolygon;
    CollectedWalk walk;
    bool flipped = false;
    std::size_t firstNumber = 0;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        std::vector<CutPoint> ring = distinctVertices(grid, rings[r], firstNumber);
        firstNumber += rings[r].size() / 2;
        Exact twice = ring.size() < 3 ? Exact{} : twiceAreaOf(ring);
        if (twice.zero()) {
            if (r == 0) return cut;
            continue;
        }
        // Rings that cross, or a hole out of place, have no one area: refused even within one sheet.
        if (r == 0 && (properCrossing(rings) || misplacedHole(rings))) {
            cut.failure = PolygonCut::Failure::notSimple;
            return cut;
        }
        // The exterior counterclockwise in (X, Y), the holes clockwise: the polygon on each edge's left.
        if ((twice.sign() < 0) == (r == 0)) {
            std::reverse(ring.begin(), ring.end());
            twice = -twice;
            if (r == 0) flipped = true;
        }
        twicePolygon += twice;
        addRing(grid, std::move(ring), twice, walk, cells);
    }
    if (cells.empty()) return cut;
    cut.area = roundedArea(twicePolygon, decimals);

    // Down each column: the frame of a cell that the boundary does not cross is
    // inside the polygon when the boundary north of it, in its column, runs one
    // width of the column eastward (the winding number of the frame).
    std::map<std::int64_t, std::vector<std::pair<std::int64_t, CellPieces*>>> columns;
    for (auto& [key, cell] : cells) columns[key.second].emplace_back(-key.first, &cell);
    std::vector<std::pair<std::int64_t, std::int64_t>> wholeSheets;
    const double width = static_cast<double>(size.y);
    for (const auto& [column, list] : columns) {
        double dy = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto [row, cell] = list[i];
            if (i > 0 && dy > width / 2) {
                for (std::int64_t between = list[i - 1].first - 1; between > row; --between) {
                    wholeSheets.emplace_back(-between, column);
                }
            }
            if (cell->chains.empty()) cell->frameInside = dy > width / 2;
            dy += cell->dy;
        }
    }
    for (const auto& key : wholeSheets) cells[key].frameInside = true;

    std::vector<Exact> twicePieces;
    for (auto& [key, cell] : cells) {
        const Cell c{-key.first, key.second};
        std::vector<RingArea> cellRings;
        cellRings.reserve(cell.chains.size() + cell.closedRings.size() + 1);
        for (std::vector<CutPoint>& linked : linkedRings(grid, c, cell.chains)) {
            const Exact twice = twiceAreaOf(linked);
            cellRings.push_back({std::move(linked), twice});
        }
        for (RingArea& closed : cell.closedRings) cellRings.push_back(std::move(closed));
        if (cell.chains.empty() && cell.frameInside) {
            std::vector<CutPoint> frame;
            frame.reserve(4);
            for (int side = 0; side < 4; ++side) frame.push_back(cornerOf(grid, c, side));
            const Exact twice = twiceAreaOf(frame);
            cellRings.push_back({std::move(frame), twice});
        }
        std::vector<PieceRings> pieces = piecesOf(std::move(cellRings));
        for (PieceRings& piece : pieces) {
            CutPiece out{{grid.zone, scale, c.row, c.column}, {}, {}, {}, piece.twice};
            out.rings.reserve(piece.rings.size());
            out.vertices.reserve(piece.rings.size());
            for (std::vector<CutPoint>& r : piece.rings) {
                if (flipped) std::reverse(r.begin(), r.end());
                Ring& written = out.rings.emplace_back();
                std::vector<std::size_t>& numbers = out.vertices.emplace_back();
                written.reserve(2 * r.size());
                numbers.reserve(r.size());
                for (const CutPoint& p : r) {
                    written.push_back(p.x);
                    written.push_back(p.y);
                    numbers.push_back(p.vertex);
                }
            }
            twicePieces.push_back(piece.twice);
            cut.pieces.push_back(std::move(out));
        }
    }
    // The pieces of valid rings cover the polygon once: their areas, each known
    // to 2^-70 m², add up to its exact area; rings that cross give frames or
    // lobes counted twice or against their winding.
    Exact twiceSum;
    for (const Exact& twice : twicePieces) twiceSum += twice;
    const Exact gap = twiceSum - twicePolygon;
    const Exact tolerance = wide(1).shiftedLeft(kTwiceAreaShift + 1 - 40);  // 2^-40 m²
    if (compare(gap, tolerance) > 0 || compare(-gap, tolerance) > 0) {
        cut.failure = PolygonCut::Failure::notSimple;
        cut.pieces.clear();
        return cut;
    }
    const std::vector<PrintedArea> areas = apportionedAreas(twicePieces, cut.area, decimals);
    for (std::size_t i = 0; i < areas.size(); ++i) cut.pieces[i].area = areas[i];
    return cut;
}

}  // namespace naroze::sheets
