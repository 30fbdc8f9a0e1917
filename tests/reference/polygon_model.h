#pragma once

// An exact model of a polygon cut by the sheets: each ring clipped to each
// sheet's frame by Sutherland and Hodgman's method in GMP rationals, and the
// signed areas summed. It shares no code with the program.

#include <string>
#include <utility>
#include <vector>

#include <gmpxx.h>

namespace naroze::reference {

// Rings as x1 y1 x2 y2 ..., closed or not; the first the exterior, the others holes.
using ModelRings = std::vector<std::vector<double>>;

// The polygon's exact area (m²): the exterior's less its holes'.
mpq_class polygonArea(const ModelRings& rings);

// Every sheet at `denominator` on which the polygon has area, with that area,
// in the index's order (rows from the north, each row west to east).
std::vector<std::pair<std::string, mpq_class>> sheetAreas(const ModelRings& rings, int denominator);

// The sheet's frame (south, west, north, east) in metres, of the sheet with id as sheetIdAt gives it,
// found from a point inside it.
struct ModelFrame {
    mpq_class south, west, north, east;
};
ModelFrame frameAround(double x, double y, int denominator);

// The area in units of 10^-decimals m², rounded to the nearest, a tie away from zero.
mpz_class roundedUnits(const mpq_class& area, int decimals);

// Whether the ring (closed or not) is simple: no two edges meet but neighbours at their shared vertex.
bool simpleRing(const std::vector<double>& ring);

// Whether the ring `inner` lies inside `outer`, their boundaries apart.
bool ringInside(const std::vector<double>& inner, const std::vector<double>& outer);

}  // namespace naroze::reference
