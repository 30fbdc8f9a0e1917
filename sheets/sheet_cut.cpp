#include "sheets/sheet_cut.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "sheets/exact_coordinate.h"
#include "sheets/sheet_walk.h"

namespace naroze::sheets {
namespace {

using Exact = AreaInteger;
constexpr int kExtraBits = kFixedShift - kCoordinateShift;

Exact wide(std::int64_t v) { return Exact::of(v); }

// A point of a piece: the doubles written, its exact coordinates from the
// zone's origin (X 4,920,000, the zone's west edge) in units of 2^-30 m as
// numerators over a positive common denominator (1 but at a crossing), and
// those coordinates to the nearest 2^-94 m for the areas.
struct CutPoint {
    double x, y;
    Exact xn, yn;
    std::int64_t den;
    Exact fx, fy;
    std::size_t vertex = kAddedPoint;  // the polygon's vertex it is
};

Exact fixedOf(const Exact& numerator, std::int64_t den) {
    const Exact shifted = numerator.shiftedLeft(kExtraBits);
    if (den == 1) return shifted;
    std::uint64_t rest = 0;
    Exact q = shifted.dividedMagnitude(static_cast<std::uint64_t>(den), rest);
    if (2 * rest >= static_cast<std::uint64_t>(den)) q += wide(1);
    return shifted.negative() ? -q : q;
}

CutPoint pointOf(double x, double y, Exact xn, Exact yn, std::int64_t den) {
    if (den < 0) {
        xn = -xn, yn = -yn, den = -den;
    }
    CutPoint p{x, y, xn, yn, den, fixedOf(xn, den), fixedOf(yn, den)};
    return p;
}

bool samePoint(const CutPoint& a, const CutPoint& b) {
    return a.x == b.x && a.y == b.y && a.xn * wide(b.den) == b.xn * wide(a.den) &&
           a.yn * wide(b.den) == b.yn * wide(a.den);
}

Exact twiceAreaOf(const std::vector<CutPoint>& ring) {
    Exact sum;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const CutPoint& a = ring[i];
        const CutPoint& b = ring[(i + 1) % ring.size()];
        sum += a.fx * b.fy - b.fx * a.fy;
    }
    return sum;
}

// The grid of one zone and scale, in units of 2^-30 m from the zone's origin.
struct Grid {
    int zone;
    Scale scale;
    std::int64_t originX, originY, stepX, stepY;
    std::int64_t metresX, metresY;

    CutPoint vertex(double x, double y, std::size_t number) const {
        CutPoint p = pointOf(x, y, wide(exactCoordinate(x) - originX), wide(exactCoordinate(y) - originY), 1);
        p.vertex = number;
        return p;
    }
    CutPoint node(std::int64_t row, std::int64_t column) const {
        const std::int64_t x = kRowOrigin + row * metresX, y = westEdgeOf(zone) + column * metresY;
        return pointOf(static_cast<double>(x), static_cast<double>(y), wide(row * stepX), wide(column * stepY), 1);
    }
};

struct Cell {
    std::int64_t row, column;
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct Fragment {
    Cell cell;
    CutPoint start;
};

class CollectedWalk final : public WalkVisitor {
public:
    std::vector<Sheet> sheets;
    std::vector<std::pair<double, double>> crossings;
    void sheet(const Sheet& sheet) override { sheets.push_back(sheet); }
    void crossing(double x, double y) override { crossings.emplace_back(x, y); }
};

// The fragments of edge AB, each in the cell on the polygon's side (its left),
// walked from the lesser end.
void appendEdge(const Grid& grid, const CutPoint& a, const CutPoint& b, CollectedWalk& walk,
                std::vector<Fragment>& out) {
    const bool reversed = b.x < a.x || (b.x == a.x && b.y < a.y);
    const CutPoint& p = reversed ? b : a;
    const CutPoint& q = reversed ? a : b;
    walk.sheets.clear();
    walk.crossings.clear();
    walkSegment(p.x, p.y, q.x, q.y, grid.zone, grid.scale, walk);
    std::vector<CutPoint> points;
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
            points.push_back(pointOf(x, y, wide(g) * wide(d), p.yn * wide(d) + (wide(g) - p.xn) * (q.yn - p.yn), d));
        } else {
            const std::int64_t d = exactCoordinate(q.y) - exactCoordinate(p.y);
            points.push_back(pointOf(x, y, p.xn * wide(d) + (wide(h) - p.yn) * (q.xn - p.xn), wide(h) * wide(d), d));
        }
    }
    std::vector<Cell> cells;
    for (const Sheet& s : walk.sheets) cells.push_back({s.row, s.column});
    if (reversed) {
        std::reverse(points.begin(), points.end());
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
    for (std::size_t j = 0; j < cells.size(); ++j) out.push_back({cells[j], j == 0 ? a : points[j - 1]});
}

// A run of a ring within one cell, from where it enters the cell's frame to where it leaves it.
struct Chain {
    std::vector<CutPoint> points;
};

struct CellPieces {
    std::vector<Chain> chains;
    std::vector<std::vector<CutPoint>> closedRings;
    double dy = 0;  // the change of Y along the polygon's boundary in the cell
    bool frameInside = false;
};

// A point's place along its cell's frame, counterclockwise in (X, Y) from the
// south-west corner: the side (0 west, 1 north, 2 east, 3 south, each from
// the corner it starts at) and the distance along it, numerator / denominator.
struct FramePlace {
    int side;
    Exact along;
    std::int64_t den;
};

struct CellFrame {
    std::int64_t south, west, north, east;
};

CellFrame cellFrame(const Grid& grid, const Cell& c) {
    return {c.row * grid.stepX, c.column * grid.stepY, (c.row + 1) * grid.stepX, (c.column + 1) * grid.stepY};
}

FramePlace placeOf(const CutPoint& p, const CellFrame& f) {
    const Exact d = wide(p.den);
    auto at = [&](const Exact& n, std::int64_t v) { return compare(n, wide(v) * d); };
    if (at(p.yn, f.west) == 0 && at(p.xn, f.north) < 0) return {0, p.xn - wide(f.south) * d, p.den};
    if (at(p.xn, f.north) == 0 && at(p.yn, f.east) < 0) return {1, p.yn - wide(f.west) * d, p.den};
    if (at(p.yn, f.east) == 0 && at(p.xn, f.south) > 0) return {2, wide(f.north) * d - p.xn, p.den};
    return {3, wide(f.east) * d - p.yn, p.den};
}

int compareAlong(const FramePlace& a, const FramePlace& b) {
    if (a.side != b.side) return a.side < b.side ? -1 : 1;
    return compare(a.along * wide(b.den), b.along * wide(a.den));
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
        const bool aAbove = compare(a.xn, p.xn * wide(a.den)) > 0, bAbove = compare(b.xn, p.xn * wide(b.den)) > 0;
        if (aAbove == bAbove) continue;
        const Exact dx = b.xn * wide(a.den) - a.xn * wide(b.den), dy = b.yn * wide(a.den) - a.yn * wide(b.den);
        const Exact px = p.xn * wide(a.den) - a.xn, py = p.yn * wide(a.den) - a.yn;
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
std::vector<PieceRings> piecesOf(std::vector<std::vector<CutPoint>> rings) {
    std::vector<PieceRings> pieces;
    std::vector<std::pair<std::vector<CutPoint>, Exact>> holes;
    for (std::vector<CutPoint>& r : rings) {
        const Exact twice = twiceAreaOf(r);
        if (twice.sign() > 0) {
            pieces.push_back({{std::move(r)}, twice});
        } else if (twice.sign() < 0) {
            holes.emplace_back(std::move(r), twice);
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
    for (std::size_t i = 0; i + 1 < ring.size(); i += 2) {
        if (!out.empty() && out.back().x == ring[i] && out.back().y == ring[i + 1]) continue;
        out.push_back(grid.vertex(ring[i], ring[i + 1], firstNumber + i / 2));
    }
    while (out.size() > 1 && out.back().x == out.front().x && out.back().y == out.front().y) out.pop_back();
    return out;
}

// Splits a ring into its cells' chains, or a ring in one cell alone.
void addRing(const Grid& grid, const std::vector<CutPoint>& ring,
             std::map<std::pair<std::int64_t, std::int64_t>, CellPieces>& cells) {
    CollectedWalk walk;
    std::vector<Fragment> fragments;
    for (std::size_t i = 0; i < ring.size(); ++i)
        appendEdge(grid, ring[i], ring[(i + 1) % ring.size()], walk, fragments);
    const std::size_t n = fragments.size();
    auto cellAt = [&](const Cell& c) -> CellPieces& { return cells[{-c.row, c.column}]; };
    for (std::size_t i = 0; i < n; ++i) {
        cellAt(fragments[i].cell).dy += fragments[(i + 1) % n].start.y - fragments[i].start.y;
    }
    std::size_t first = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (!(fragments[i].cell == fragments[(i + n - 1) % n].cell)) {
            first = i;
            break;
        }
    }
    if (first == n) {
        std::vector<CutPoint> closed;
        closed.reserve(fragments.size());
        for (const Fragment& f : fragments) closed.push_back(f.start);
        cellAt(fragments[0].cell).closedRings.push_back(std::move(closed));
        return;
    }
    for (std::size_t done = 0; done < n;) {
        const std::size_t from = (first + done) % n;
        Chain chain;
        std::size_t k = from;
        do {
            chain.points.push_back(fragments[k].start);
            k = (k + 1) % n;
            ++done;
        } while (fragments[k].cell == fragments[from].cell && done < n);
        chain.points.push_back(fragments[k].start);
        cellAt(fragments[from].cell).chains.push_back(std::move(chain));
    }
}

}  // namespace

PolygonCut cutPolygon(const std::vector<Ring>& rings, Scale scale, int decimals) {
    PolygonCut cut;
    std::optional<int> zone;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        for (std::size_t v = 0; v + 1 < rings[r].size(); v += 2) {
            const std::optional<int> z = zoneOf(rings[r][v], rings[r][v + 1]);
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
        // The exterior counterclockwise in (X, Y), the holes clockwise: the polygon on each edge's left.
        if ((twice.sign() < 0) == (r == 0)) {
            std::reverse(ring.begin(), ring.end());
            twice = -twice;
            if (r == 0) flipped = true;
        }
        twicePolygon += twice;
        addRing(grid, ring, cells);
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
        std::vector<std::vector<CutPoint>> cellRings = linkedRings(grid, c, cell.chains);
        for (auto& closed : cell.closedRings) cellRings.push_back(std::move(closed));
        if (cell.chains.empty() && cell.frameInside) {
            cellRings.push_back({});
            for (int side = 0; side < 4; ++side) cellRings.back().push_back(cornerOf(grid, c, side));
        }
        std::vector<PieceRings> pieces = piecesOf(std::move(cellRings));
        for (PieceRings& piece : pieces) {
            CutPiece out{{grid.zone, scale, c.row, c.column}, {}, {}, {}, piece.twice};
            for (std::vector<CutPoint>& r : piece.rings) {
                if (flipped) std::reverse(r.begin(), r.end());
                Ring& written = out.rings.emplace_back();
                std::vector<std::size_t>& numbers = out.vertices.emplace_back();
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
