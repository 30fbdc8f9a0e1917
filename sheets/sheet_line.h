#pragma once

#include <cstddef>
#include <optional>

#include "sheets/sheet_walk.h"

namespace naroze::sheets {

// What the walk of a line meets, with where along the line: the visitor of a
// segment's walk is told each segment in turn, and the crossings at vertices apart.
class LineVisitor : public WalkVisitor {
public:
    // The walk goes on along the segment from vertex `first` (counted from 0).
    virtual void segment(std::size_t first) { static_cast<void>(first); }
    // The line passes into the next sheet at vertex `vertex`, as stored.
    virtual void vertexCrossing(std::size_t vertex, double x, double y) {
        static_cast<void>(vertex);
        crossing(x, y);
    }
};

// The walk of a line through `count` vertices (x1 y1 x2 y2 ..., count ≥ 2), all
// in the index, in `zone`: each segment's walk in turn, a segment of no length
// skipped. Where a segment's first sheet is not the sheet in which the line so
// far ends, their shared vertex is the crossing between them, as stored. A ring
// (three vertices or more, the last one the first) that ends in another sheet
// than it starts in (its first vertex lies on a frame line) crosses at its
// closing vertex into its first sheet again. A line of one point gives that
// point's sheet.
void walkLine(const double* vertices, std::size_t count, int zone, Scale scale, LineVisitor& visitor);

namespace detail {

// Passes a segment's walk on, its first sheet only where the line changes sheet
// at the segment's first vertex, and then after that vertex as a crossing.
class JoinedSegments final : public WalkVisitor {
public:
    explicit JoinedSegments(LineVisitor& out) : out_(out) {}

    void startSegment(std::size_t first, double x, double y);
    void sheet(const Sheet& sheet) override;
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

}  // namespace detail

// walkLine over a line given in runs of its vertices, as they are read: the same
// walk, a run at a time.
class LineWalk {
public:
    LineWalk(int zone, Scale scale, LineVisitor& visitor)
        : zone_(zone), scale_(scale), visitor_(visitor), joined_(visitor) {}
    // The segments between `count` vertices, the first of them vertex `first` of
    // the line: the last vertex of the run before, or the line's first.
    void walk(const double* vertices, std::size_t count, std::size_t first);
    // The end of the line through `count` vertices, from `start` to `end`.
    void finish(const double* start, const double* end, std::size_t count);

private:
    int zone_;
    Scale scale_;
    LineVisitor& visitor_;
    detail::JoinedSegments joined_;
};

}  // namespace naroze::sheets
