#pragma once

#include <cstddef>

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

}  // namespace naroze::sheets
