/*
 * Joins the walks of a line's segments into one, so that a vertex inside a sheet leaves no trace
 * and a vertex where the sheet changes gives one crossing. walkLine sends each segment through
 * JoinedSegments, whose first and last sheets then settle a line without length and the closing of
 * a ring.
 */
#include "sheets/sheet_line.h"

#include <optional>

namespace naroze::sheets {
namespace {

// Passes a segment's walk on, its first sheet only where the line changes sheet
// at the segment's first vertex, and then after that vertex as a crossing.
class JoinedSegments final : public WalkVisitor {
public:
    explicit JoinedSegments(LineVisitor& out) : out_(out) {}

    void startSegment(std::size_t first, double x, double y) {
        firstVertex_ = first;
        x_ = x;
        y_ = y;
        atStart_ = true;
        out_.segment(first);
    }
    void sheet(const Sheet& sheet) override {
        if (atStart_) {
            atStart_ = false;
            if (last_) {
                // walkSegment reports the sheet of A at the start of every segment; passed on
                // here, it would repeat the sheet the line is already in.
                if (*last_ == sheet) return;
                out_.vertexCrossing(firstVertex_, x_, y_);
            } else {
                first_ = sheet;
            }
        }
        out_.sheet(sheet);
        last_ = sheet;
    }
    void crossing(double x, double y) override { out_.crossing(x, y); }

    const std::optional<Sheet>& first() const { return first_; }
    const std::optional<Sheet>& last() const { return last_; }

private:
    LineVisitor& out_;
    std::optional<Sheet> first_, last_;
    std::size_t firstVertex_ = 0;
    double x_ = 0, y_ = 0;
    bool atStart_ = false;
};

}  // namespace

void walkLine(const double* vertices, std::size_t count, int zone, Scale scale, LineVisitor& visitor) {
    JoinedSegments joined(visitor);
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const double* const a = vertices + 2 * i;
        const double* const b = a + 2;
        if (a[0] == b[0] && a[1] == b[1]) continue;
        joined.startSegment(i, a[0], a[1]);
        walkSegment(a[0], a[1], b[0], b[1], zone, scale, joined);
    }
    // No first sheet means that every segment was skipped, so all the vertices are one point.
    if (!joined.first()) {
        visitor.segment(0);
        walkSegment(vertices[0], vertices[1], vertices[0], vertices[1], zone, scale, visitor);
        return;
    }
    const double* const end = vertices + 2 * (count - 1);
    const bool ring = count >= 3 && end[0] == vertices[0] && end[1] == vertices[1];
    // A ring that leaves its first vertex northward from a frame line in row 180 and returns from
    // the south ends in row 179.
    if (ring && !(*joined.first() == *joined.last())) {
        visitor.vertexCrossing(0, vertices[0], vertices[1]);
        visitor.sheet(*joined.first());
    }
}

}  // namespace naroze::sheets
