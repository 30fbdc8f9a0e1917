#include "sheets/sheet_walk.h"

#include "geometry/interpolate_corner.h"
#include "numbers/wide_product.h"
#include "sheets/exact_coordinate.h"

namespace naroze::sheets {
namespace {

// The frame lines of one axis that the segment crosses strictly between its
// ends, in the order it meets them, and the row (or column) it is in.
class AxisSteps {
public:
    // `from` and `to` are the ends' exact coordinates, `origin` and `step` the
    // grid's, in metres.
    AxisSteps(std::int64_t from, std::int64_t to, std::int64_t originMetres, std::int64_t stepMetres)
        : from_(from), to_(to), origin_(exactMetres(originMetres)), step_(exactMetres(stepMetres)),
          stepMetres_(stepMetres), originMetres_(originMetres) {
        const std::int64_t offset = from - origin_;
        // Moving down from a frame line, the segment is at once in the cell below it.
        index_ = to < from ? (offset - 1) / step_ : offset / step_;
        direction_ = (to > from) - (to < from);
        next_ = direction_ > 0 ? index_ + 1 : index_;
    }

    bool pending() const {
        if (direction_ == 0) return false;
        const std::int64_t line = origin_ + next_ * step_;
        return direction_ > 0 ? line < to_ : line > to_;
    }
    // The distance to the next line and the whole length, both along this axis:
    // the next line is met at the share distance / length of the segment.
    std::int64_t distance() const { return direction_ * (origin_ + next_ * step_ - from_); }
    std::int64_t length() const { return direction_ * (to_ - from_); }
    double line() const { return static_cast<double>(originMetres_ + next_ * stepMetres_); }

    void cross() {
        index_ += direction_;
        next_ += direction_;
    }
    std::int64_t index() const { return index_; }

private:
    std::int64_t from_, to_, origin_, step_, stepMetres_, originMetres_;
    std::int64_t index_ = 0, next_ = 0;
    int direction_ = 0;
};

}  // namespace

void walkSegment(double xA, double yA, double xB, double yB, int zone, Scale scale, WalkVisitor& visitor) {
    const SheetSize size = sizeOf(scale);
    AxisSteps rows(exactCoordinate(xA), exactCoordinate(xB), kRowOrigin, size.x);
    AxisSteps columns(exactCoordinate(yA), exactCoordinate(yB), westEdgeOf(zone), size.y);
    visitor.sheet({zone, scale, rows.index(), columns.index()});
    for (;;) {
        const bool rowPending = rows.pending(), columnPending = columns.pending();
        if (!rowPending && !columnPending) return;
        // Which line comes first: distance / length compared across the axes.
        int order = rowPending ? -1 : 1;
        if (rowPending && columnPending) {
            order = compareProducts(rows.distance(), columns.length(), columns.distance(), rows.length());
        }
        if (order == 0) {
            visitor.crossing(rows.line(), columns.line());
            rows.cross();
            columns.cross();
        } else if (order < 0) {
            visitor.crossing(rows.line(), interpolateCorner(xA, yA, xB, yB, "X", rows.line()).y);
            rows.cross();
        } else {
            visitor.crossing(interpolateCorner(xA, yA, xB, yB, "Y", columns.line()).x, columns.line());
            columns.cross();
        }
        visitor.sheet({zone, scale, rows.index(), columns.index()});
    }
}

}  // namespace naroze::sheets
