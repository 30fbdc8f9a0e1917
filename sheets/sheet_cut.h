#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sheets/area_rounding.h"
#include "sheets/sheet_index.h"

namespace naroze::sheets {

// A ring as its vertices x1 y1 x2 y2 ... (X the northing, Y the easting), closed
// (the last vertex the first) or not.
using Ring = std::vector<double>;

// A piece's point that is none of the polygon's vertices: a crossing or a frame corner.
inline constexpr std::size_t kAddedPoint = static_cast<std::size_t>(-1);

// One piece of a polygon on one sheet: its exterior first, then its holes, each
// ring open (its first vertex not repeated at its end). The exterior runs the
// way the polygon's exterior runs, the holes the other way.
struct CutPiece {
    Sheet sheet;
    std::vector<Ring> rings;
    // For each point of each ring, the polygon's vertex it is, counted from 0
    // through the rings given in turn (each ring's vertices as given, its closing
    // one too), or kAddedPoint. A vertex on a frame corner is the vertex.
    std::vector<std::vector<std::size_t>> vertices;
    PrintedArea area;       // the piece's printed area, apportioned (units of 10^-decimals m²)
    AreaInteger twiceArea;  // twice its area in units of 2^-kTwiceAreaShift m², to within 2^-70 m²
};

struct PolygonCut {
    enum class Failure { none, outsideIndex, differentZones, notSimple };
    Failure failure = Failure::none;
    std::size_t ring = 0, vertex = 0;  // the first vertex (from 0) outside the index or of another zone
    PrintedArea area;                  // the polygon's printed area, rounded from its exact area
    std::vector<CutPiece> pieces;      // in the index's order of their sheets, rows from the north
};

// The polygon with exterior rings[0] and holes rings[1...] cut by the frames of
// the sheets at `scale`: for every sheet on which it has area, its pieces there,
// no piece of zero area, the holes kept. Every vertex lies in the index, all in
// one zone; a ring of fewer than three distinct vertices, or of no area, is left
// out (an exterior of no area gives no pieces). The rings are to form a valid
// polygon (simple rings, the holes inside the exterior and apart, touching at
// most): rings that cross (properCrossing), a hole out of place (misplacedHole),
// or pieces' areas that do not add up to the polygon's fail as notSimple, no
// pieces.
//
// A piece's vertices are the polygon's own, the frame's corners inside the
// polygon, and the points where an edge crosses a frame line: the doubles that
// the walk of that edge (walkSegment) gives, the edge always walked from its
// lesser end (by X, then by Y) whichever way the ring runs, so that two polygons
// sharing an edge get the same points on it. (Walked from its other end the
// walk's interpolation can give a double one unit in the last place apart.)
//
// The polygon's area is exact from its vertices, printed at `decimals` (0 to 17)
// rounded to the nearest, a tie away from zero. A piece's area is the area of
// the polygon within the frame, from the exact crossings (not the doubles
// written), each crossing coordinate kept to 2^-94 m, so to well within 2^-60 m²
// for any piece within the index; the pieces' printed areas are apportioned
// from it by the largest remainder (apportionedAreas) and add up to the
// polygon's printed area exactly.
//
// The cost is linear in the vertices and the sheets with area, apart from
// sorting each sheet's crossings along its frame and the sheets by their order.
PolygonCut cutPolygon(const std::vector<Ring>& rings, Scale scale, int decimals);

}  // namespace naroze::sheets
