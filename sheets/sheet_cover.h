#pragma once

#include <cstddef>

#include "sheets/sheet_index.h"

namespace naroze::sheets {

// Told the sheets of a cover one by one, in the index's order: rows from the
// north, each row from west to east, each sheet once.
class CoverVisitor {
public:
    virtual ~CoverVisitor() = default;
    virtual void sheet(const Sheet& sheet) = 0;
};

// The sheets at `scale` of the ring through `count` vertices (x1 y1 x2 y2 ...,
// count ≥ 4, the last one the first), all in the index, in `zone`: every sheet
// whose inside meets the ring's inside, where the ring winds around a point
// (any non-zero winding number, either way round), the sheets wholly inside it
// included, none that it only touches along a frame line or at a corner, none
// that only a part of no width reaches (a spike out and back along itself). A
// sheet is the ring's when the ring runs through its inside more often one way
// than the other, or winds around the points just north of its south frame line.
void coverRing(const double* vertices, std::size_t count, int zone, Scale scale, CoverVisitor& visitor);

// The sheets that the walk of the line through `count` vertices (count ≥ 1)
// runs through (walkLine), each once, in the index's order.
void coverLine(const double* vertices, std::size_t count, int zone, Scale scale, CoverVisitor& visitor);

// A ring where there are four vertices or more and the last is the first, else a line.
bool isRing(const double* vertices, std::size_t count);

}  // namespace naroze::sheets
