#include "sheets/sheet_piece.h"

#include "geometry/interpolate_corner.h"
#include "numbers/wide_product.h"
#include "sheets/exact_coordinate.h"

namespace naroze::sheets {
namespace {

// A share of the segment from A, numerator / denominator with a positive denominator.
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
    // In metres: the frame lines at enter and at leave; unbounded, the line the segment runs along, if any.
    std::optional<std::int64_t> enterLine, leaveLine;
};

Band bandOf(std::int64_t from, std::int64_t to, std::int64_t lowMetres, std::int64_t highMetres) {
    const std::int64_t low = exactMetres(lowMetres), high = exactMetres(highMetres);
    Band band;
    if (from == to) {
        band.meets = from >= low && from <= high;
        if (from == low) band.enterLine = lowMetres;
        if (from == high) band.enterLine = highMetres;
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

// The frame line of the band that the point at share t lies on, if any: a
// share of the segment is on a line only where the band enters or leaves by it.
std::optional<std::int64_t> lineAt(const Band& band, Share t) {
    if (!band.bounded) return band.enterLine;
    if (compare(t, band.enter) == 0) return band.enterLine;
    if (compare(t, band.leave) == 0) return band.leaveLine;
    return std::nullopt;
}

// The point at share t, which one or both of the bands' lines give.
void pointAt(const Segment& s, Share t, std::optional<std::int64_t> rowLine, std::optional<std::int64_t> columnLine,
             double& x, double& y) {
    if (t.numerator == 0) {
        x = s.xA, y = s.yA;
    } else if (t.numerator == t.denominator) {
        x = s.xB, y = s.yB;
    } else if (rowLine && columnLine) {
        x = static_cast<double>(*rowLine), y = static_cast<double>(*columnLine);
    } else if (rowLine) {
        x = static_cast<double>(*rowLine);
        y = interpolateCorner(s.xA, s.yA, s.xB, s.yB, "X", x).y;
    } else {  // an end within the segment lies on a frame line
        y = static_cast<double>(columnLine.value());
        x = interpolateCorner(s.xA, s.yA, s.xB, s.yB, "Y", y).x;
    }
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

    const Segment segment{xA, yA, xB, yB};
    Piece piece{};
    auto place = [&](Share t, double& x, double& y) { pointAt(segment, t, lineAt(rows, t), lineAt(columns, t), x, y); };
    place(enter, piece.xFrom, piece.yFrom);
    if (compare(enter, leave) == 0) {
        piece.xTo = piece.xFrom, piece.yTo = piece.yFrom;
    } else {
        place(leave, piece.xTo, piece.yTo);
    }
    return piece;
}

}  // namespace naroze::sheets
