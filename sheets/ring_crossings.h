#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "sheets/sheet_cut.h"

namespace naroze::sheets {

// Two edges that cross, each named by its ring and its first vertex (from 0,
// the ring's vertices as given). Edge A comes first: ringA < ringB, or the same
// ring and vertexA < vertexB.
struct RingCrossing {
    std::size_t ringA = 0, vertexA = 0, ringB = 0, vertexB = 0;
};

// Checks that rings (closed or not, a trailing odd coordinate ignored, a run of
// equal vertices one vertex, the edge from the last vertex back to the first
// included) form a polygon whose boundary does not cross itself. Both decide
// exactly on the doubles, for any finite coordinates, with the same answer on
// every build: each orientation from a floating-point filter with a proven
// error bound, else from wide integers. A ring whose vertices all lie on one
// line (fewer than three distinct ones among them) has no area and is left
// out, as the cut leaves it out.

// The first pair of edges (of one ring, or of two) whose interiors cross at a
// single point that is an endpoint of neither, "first" by edge A, then edge B;
// nullopt where none do. Edges that touch at a vertex, a vertex on another
// edge, and collinear edges that overlap (a ring retracing itself) are no
// crossing. The rings are cut into chains monotone along one axis (X, or Y
// where the edges' ranges cover the polygon fewer times along it), within which
// no edges cross; the chains whose boxes overlap, sorted and swept, have their
// edges merged along the axis, and only edges whose boxes overlap are tested.
// No allocation once a thread's buffers have grown.
std::optional<RingCrossing> properCrossing(const std::vector<Ring>& rings);

// The first hole (a ring from index 1) with a vertex strictly outside the
// exterior rings[0] (its winding number 0), or strictly inside another hole;
// nullopt where none. Against each other ring the hole's first vertex that is
// not on that ring's boundary decides; a hole all of whose vertices lie on it
// is not misplaced. Without an exterior no hole is misplaced. The
// cost is a pass over the exterior's edges for each hole, and the pairs of
// holes whose boxes overlap.
std::optional<std::size_t> misplacedHole(const std::vector<Ring>& rings);

}  // namespace naroze::sheets
