#include "sheets/sheet_cover.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "numbers/wide_product.h"
#include "sheets/exact_coordinate.h"
#include "sheets/sheet_line.h"

namespace naroze::sheets {
namespace {

// A sheet of a row that a part of the ring runs through inside (sign 0), or
// where the ring crosses the row's south frame line upwards (+1) or downwards
// (-1), at the column that holds the crossing.
struct Mark {
    std::int64_t row;
    std::int64_t column;
    int sign;
};

bool inIndexOrder(std::int64_t rowA, std::int64_t columnA, std::int64_t rowB, std::int64_t columnB) {
    return rowA != rowB ? rowA > rowB : columnA < columnB;
}

class MarkSheets final : public WalkVisitor {
public:
    explicit MarkSheets(std::vector<Mark>& marks) : marks_(marks) {}
    void sheet(const Sheet& sheet) override { marks_.push_back({sheet.row, sheet.column, 0}); }
    void crossing(double, double) override {}

private:
    std::vector<Mark>& marks_;
};

// floor(m · d / n) for m ≥ 0, n > 0 and |m · d / n| ≤ |d|, exactly.
std::int64_t floorOfShare(std::int64_t m, std::int64_t d, std::int64_t n) {
    const wide_detail::Unsigned128 p = multiplyWide(static_cast<std::uint64_t>(m), wide_detail::magnitude(d));
    const wide_detail::WideQuotient q = divideWide(p.high, p.low, static_cast<std::uint64_t>(n));
    const auto quotient = static_cast<std::int64_t>(q.quotient);
    if (d >= 0) return quotient;
    return -quotient - (q.remainder != 0 ? 1 : 0);
}

// An edge of the ring in exact coordinates, from its end with the lower X (or,
// along a line of constant X, the lower Y) to the other, and +1 where the ring
// runs that way, -1 where it runs back.
struct Edge {
    std::int64_t x0, y0, x1, y1;
    int sign;

    std::int64_t dx() const { return x1 - x0; }
    std::int64_t dy() const { return y1 - y0; }
    // Where along its line a point of it lies.
    std::int64_t along(std::int64_t x, std::int64_t y) const { return x1 != x0 ? x : y; }
};

Edge edgeOf(std::int64_t xA, std::int64_t yA, std::int64_t xB, std::int64_t yB) {
    if (xA < xB || (xA == xB && yA < yB)) return {xA, yA, xB, yB, 1};
    return {xB, yB, xA, yA, -1};
}

// Edges ordered by their direction, then by their line among the parallel ones:
// the edges of one line come together. Each sign is that of a cross product.
bool beforeInLines(const Edge& e, const Edge& f) {
    const int turn = compareProducts(e.dx(), f.dy(), e.dy(), f.dx());
    if (turn != 0) return turn > 0;
    return compareProducts(e.dx(), f.y0 - e.y0, e.dy(), f.x0 - e.x0) > 0;
}

bool onOneLine(const Edge& e, const Edge& f) { return !beforeInLines(e, f) && !beforeInLines(f, e); }

double coordinateOf(std::int64_t exact) { return static_cast<double>(exact) * 0x1p-30; }

// The parts of one line's edges that the ring runs along more often one way
// than the other, each walked: parts run as often back as forth (a spike out
// and back) bound no area.
void walkNetParts(const Edge* edges, std::size_t count, int zone, Scale scale, WalkVisitor& visitor) {
    struct End {
        std::int64_t along, x, y;
        int sign;
    };
    std::vector<End> ends;
    for (std::size_t i = 0; i < count; ++i) {
        const Edge& e = edges[i];
        ends.push_back({e.along(e.x0, e.y0), e.x0, e.y0, e.sign});
        ends.push_back({e.along(e.x1, e.y1), e.x1, e.y1, -e.sign});
    }
    std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) { return a.along < b.along; });
    int times = 0;
    for (std::size_t i = 0; i < ends.size();) {
        const End& from = ends[i];
        for (; i < ends.size() && ends[i].along == from.along; ++i) times += ends[i].sign;
        if (times != 0 && i < ends.size()) {
            walkSegment(coordinateOf(from.x), coordinateOf(from.y), coordinateOf(ends[i].x), coordinateOf(ends[i].y),
                        zone, scale, visitor);
        }
    }
}

// The grid of a zone at a scale, in exact coordinates.
struct Grid {
    std::int64_t rowOrigin, rowStep, columnOrigin, columnStep;
    bool onRowLine(std::int64_t x) const { return (x - rowOrigin) % rowStep == 0; }
    bool onColumnLine(std::int64_t y) const { return (y - columnOrigin) % columnStep == 0; }
};

// The crossings of edge PQ with the south frame lines X = g of the rows, each
// line counted where min(xP, xQ) ≤ g < max(xP, xQ): the ring's winding just
// north of the line changes there.
void markCrossings(std::int64_t xP, std::int64_t yP, std::int64_t xQ, std::int64_t yQ, const Grid& grid,
                   std::vector<Mark>& marks) {
    const int sign = xQ > xP ? 1 : -1;
    if (xQ < xP) {
        std::swap(xP, xQ);
        std::swap(yP, yQ);
    }
    const std::int64_t first = (xP - grid.rowOrigin + grid.rowStep - 1) / grid.rowStep;
    const std::int64_t end = (xQ - grid.rowOrigin + grid.rowStep - 1) / grid.rowStep;
    for (std::int64_t row = first; row < end; ++row) {
        const std::int64_t g = grid.rowOrigin + row * grid.rowStep;
        // y = yP + (g - xP)(yQ - yP)/(xQ - xP), east of the zone's west edge; its
        // column is that of its integer part.
        const std::int64_t y = yP + floorOfShare(g - xP, yQ - yP, xQ - xP);
        marks.push_back({row, (y - grid.columnOrigin) / grid.columnStep, sign});
    }
}

// Each row's sheets from its marks in index order: a marked sheet, and every
// sheet where the winding summed from the west is not zero.
void visitMarkedRows(const std::vector<Mark>& marks, int zone, Scale scale, CoverVisitor& visitor) {
    std::size_t i = 0;
    while (i < marks.size()) {
        const std::int64_t row = marks[i].row;
        std::int64_t winding = 0, previous = 0;
        while (i < marks.size() && marks[i].row == row) {
            const std::int64_t column = marks[i].column;
            if (winding != 0) {
                for (std::int64_t c = previous + 1; c < column; ++c) visitor.sheet({zone, scale, row, c});
            }
            bool marked = false;
            for (; i < marks.size() && marks[i].row == row && marks[i].column == column; ++i) {
                marked = marked || marks[i].sign == 0;
                winding += marks[i].sign;
            }
            if (marked || winding != 0) visitor.sheet({zone, scale, row, column});
            previous = column;
        }
    }
}

}  // namespace

bool isRing(const double* vertices, std::size_t count) {
    const double* const end = vertices + 2 * (count - 1);
    return count >= 4 && end[0] == vertices[0] && end[1] == vertices[1];
}

// Where no part of the ring runs through a sheet's inside, the ring winds round
// all of that inside alike, as round the points just north of the sheet's south
// frame line; there it winds as often as the line's crossings west of the sheet
// add up to, each up +1 and down -1. So each row needs only the walked parts and
// the crossings of its south line, never a test of each sheet against the ring.
void coverRing(const double* vertices, std::size_t count, int zone, Scale scale, CoverVisitor& visitor) {
    const SheetSize size = sizeOf(scale);
    const Grid grid{exactMetres(kRowOrigin), exactMetres(size.x), exactMetres(westEdgeOf(zone)), exactMetres(size.y)};
    std::vector<Mark> marks;
    std::vector<Edge> edges;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const std::int64_t xA = exactCoordinate(vertices[2 * i]), yA = exactCoordinate(vertices[2 * i + 1]);
        const std::int64_t xB = exactCoordinate(vertices[2 * i + 2]), yB = exactCoordinate(vertices[2 * i + 3]);
        if (xA == xB && yA == yB) continue;
        if (xA != xB) markCrossings(xA, yA, xB, yB, grid, marks);
        // A part along a frame line runs through no sheet's inside.
        const bool alongFrame = (xA == xB && grid.onRowLine(xA)) || (yA == yB && grid.onColumnLine(yA));
        if (!alongFrame) edges.push_back(edgeOf(xA, yA, xB, yB));
    }
    std::sort(edges.begin(), edges.end(), beforeInLines);
    MarkSheets walked(marks);
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t end = i + 1;
        while (end < edges.size() && onOneLine(edges[i], edges[end])) ++end;
        walkNetParts(edges.data() + i, end - i, zone, scale, walked);
        i = end;
    }
    std::sort(marks.begin(), marks.end(), [](const Mark& m, const Mark& n) {
        return inIndexOrder(m.row, m.column, n.row, n.column);
    });
    visitMarkedRows(marks, zone, scale, visitor);
}

void coverLine(const double* vertices, std::size_t count, int zone, Scale scale, CoverVisitor& visitor) {
    class Collect final : public LineVisitor {
    public:
        void sheet(const Sheet& sheet) override { sheets.push_back(sheet); }
        void crossing(double, double) override {}
        void vertexCrossing(std::size_t, double, double) override {}
        std::vector<Sheet> sheets;
    } walked;
    walkLine(vertices, count, zone, scale, walked);
    std::vector<Sheet>& sheets = walked.sheets;
    std::sort(sheets.begin(), sheets.end(), [](const Sheet& s, const Sheet& t) {
        return inIndexOrder(s.row, s.column, t.row, t.column);
    });
    sheets.erase(std::unique(sheets.begin(), sheets.end()), sheets.end());
    for (const Sheet& sheet : sheets) visitor.sheet(sheet);
}

}  // namespace naroze::sheets
