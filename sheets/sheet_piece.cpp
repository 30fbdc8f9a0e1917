#include "sheets/sheet_piece.h"

#include "geometry/interpolate_corner.h"
#include "numbers/wide_product.h"
#include "sheets/exact_coordinate.h"

namespace naroze::sheets {
namespace {

// A share of the segment from A, numerator / denominator with a positive
// denominator, and the frame line of the axis that gives it, if any.
struct Share {
    std::int64_t numerator;
    std::int64_t denominator;
};

int compare(Share a, Share b) { return compareProducts(a.numerator, b.denominator, b.numerator, a.denominator); }

// Where one axis lets the segment onto the frame's band [low, high] and off it again.
struct Band {
    bool meets = true;
    bool bounded = false;  // false: the segment runs along the axis, within the band
    Share enter{0, 1}, leave{1, 1};
    std::int64_t enterLine = 0, leaveLine = 0;  // in metres
};

Band bandOf(std::int64_t from, std::int64_t to, std::int64_t lowMetres, std::int64_t highMetres) {
    const std::int64_t low = exactMetres(lowMetres), high = exactMetres(highMetres);
    Band band;
    if (from == to) {
        band.meets = from >= low && from <= high;
        return band;
    }
    band.bounded = true;
    if (to > from) {
        band.enter = {low - from, to - from};
        band.leave = {high - from, to - from};
        band.enterLine = lowMetres;
        band.leaveLine = highMetres;
    } else {
        band.enter = {from - high, from - to};
        band.leave = {from - low, from - to};
        band.enterLine = highMetres;
        band.leaveLine = lowMetres;
    }
    return band;
}

struct Segment {
    double xA, yA, xB, yB;
};

// The point at share t, which one or both of the bands' lines give.
void pointAt(const Segment& s, Share t, bool onRowLine, std::int64_t rowLine, bool onColumnLine,
             std::int64_t columnLine, double& x, double& y) {
    if (t.numerator == 0) {
        x = s.xA, y = s.yA;
    } else if (t.numerator == t.denominator) {
        x = s.xB, y = s.yB;
    } else if (onRowLine && onColumnLine) {
        x = static_cast<double>(rowLine), y = static_cast<double>(columnLine);
    } else if (onRowLine) {
        x = static_cast<double>(rowLine);
        y = interpolateCorner(s.xA, s.yA, s.xB, s.yB, "X", x).y;
    } else {
        y = static_cast<double>(columnLine);
        x = interpolateCorner(s.xA, s.yA, s.xB, s.yB, "Y", y).x;
    }
}

// True when the point at share t of a segment that moves along the axis lies on `line`.
bool reachesLine(std::int64_t from, std::int64_t to, std::int64_t lineMetres, Share t) {
    // from + t·(to − from) = line  ⇔  numerator·(to − from) = (line − from)·denominator
    return compareProducts(t.numerator, to - from, exactMetres(lineMetres) - from, t.denominator) == 0;
}

}  // namespace

std::optional<Piece> pieceOnSheet(double xA, double yA, double xB, double yB, const Sheet& sheet) {
    const Frame frame = frameOf(sheet);
    const std::int64_t xa = exactCoordinate(xA), ya = exactCoordinate(yA);
    const std::int64_t xb = exactCoordinate(xB), yb = exactCoordinate(yB);
    const Band rows = bandOf(xa, xb, frame.south, frame.north);
    const Band columns = bandOf(ya, yb, frame.west, frame.east);
    if (!rows.meets || !columns.meets) return std::nullopt;

    Share enter{0, 1}, leave{1, 1};
    for (const Band* band : {&rows, &columns}) {
        if (!band->bounded) continue;
        if (compare(band->enter, enter) > 0) enter = band->enter;
        if (compare(band->leave, leave) < 0) leave = band->leave;
    }
    if (compare(enter, leave) > 0) return std::nullopt;

    // Along an axis the segment does not cross, it lies on a line or never meets it.
    auto onLine = [](const Band& band, Share t, std::int64_t from, std::int64_t to, std::int64_t line) {
        return band.bounded ? reachesLine(from, to, line, t) : from == exactMetres(line);
    };
    const Segment segment{xA, yA, xB, yB};
    Piece piece{};
    auto place = [&](Share t, double& x, double& y) {
        // The frame line of each axis that the point lies on, if any.
        bool onRow = false, onColumn = false;
        std::int64_t rowLine = 0, columnLine = 0;
        for (const std::int64_t line : {frame.south, frame.north}) {
            if (!onRow && onLine(rows, t, xa, xb, line)) onRow = true, rowLine = line;
        }
        for (const std::int64_t line : {frame.west, frame.east}) {
            if (!onColumn && onLine(columns, t, ya, yb, line)) onColumn = true, columnLine = line;
        }
        pointAt(segment, t, onRow, rowLine, onColumn, columnLine, x, y);
    };
    place(enter, piece.xFrom, piece.yFrom);
    if (compare(enter, leave) == 0) {
        piece.xTo = piece.xFrom, piece.yTo = piece.yFrom;
    } else {
        place(leave, piece.xTo, piece.yTo);
    }
    return piece;
}

}  // namespace naroze::sheets
