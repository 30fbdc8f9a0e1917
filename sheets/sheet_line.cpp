/*
 * Turns the separate walks of a line's segments into one continuous walk. LineWalk sends each
 * segment through JoinedSegments, which passes on a segment's first sheet only when the line was
 * not already in it. Runs must reach walk in line order, with finish once after the last.
 */
#include "sheets/sheet_line.h"

namespace naroze::sheets {
namespace detail {

void JoinedSegments::startSegment(std::size_t first, double x, double y) {
    firstVertex_ = first;
    x_ = x;
    y_ = y;
    atStart_ = true;
    out_.segment(first);
}

void JoinedSegments::sheet(const Sheet& sheet) {
    if (atStart_) {
        atStart_ = false;
        // Empty until the line's first sheet, which is passed on without a crossing before it.
        if (last_) {
            if (*last_ == sheet) return;
            out_.vertexCrossing(firstVertex_, x_, y_);
        } else {
            first_ = sheet;
        }
    }
    out_.sheet(sheet);
    last_ = sheet;
}

}  // namespace detail

void LineWalk::walk(const double* vertices, std::size_t count, std::size_t first) {
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const double* const a = vertices + 2 * i;
        const double* const b = a + 2;
        // A repeated vertex reached from the south on a frame line would otherwise add the sheet
        // north of it, which the line may never enter.
        if (a[0] == b[0] && a[1] == b[1]) continue;
        joined_.startSegment(first + i, a[0], a[1]);
        walkSegment(a[0], a[1], b[0], b[1], zone_, scale_, joined_);
    }
}

void LineWalk::finish(const double* start, const double* end, std::size_t count) {
    const detail::JoinedSegments& joined = joined_;
    // No segment had any length, so the point's sheet goes straight to the visitor.
    if (!joined.first()) {
        visitor_.segment(0);
        walkSegment(start[0], start[1], start[0], start[1], zone_, scale_, visitor_);
        return;
    }
    const bool ring = count >= 3 && end[0] == start[0] && end[1] == start[1];
    // For example, a ring leaving a frame line southwards and returning from the north starts in
    // row 99 and ends in row 100.
    if (ring && !(*joined.first() == *joined.last())) {
        visitor_.vertexCrossing(0, start[0], start[1]);
        visitor_.sheet(*joined.first());
    }
}

void walkLine(const double* vertices, std::size_t count, int zone, Scale scale, LineVisitor& visitor) {
    LineWalk line(zone, scale, visitor);
    line.walk(vertices, count, 0);
    line.finish(vertices, vertices + 2 * (count - 1), count);
}

}  // namespace naroze::sheets
