#pragma once

#include <string>
#include <vector>

#include "sheets/wide_integer.h"

namespace naroze::sheets {

// Areas as integers: twice an area in units of 2^-kTwiceAreaShift m², the cross
// products of coordinates kept as metres times 2^kFixedShift (2^30 for the
// doubles of the index, 64 bits more for the points of a cut). Within the index
// a coordinate stays below 2^(20+94), a product below 2^229 and a sum of them,
// times 10^17, far inside the 384 bits.
inline constexpr int kFixedShift = 94;
inline constexpr int kTwiceAreaShift = 2 * kFixedShift;
using AreaInteger = WideInteger<12>;

// An area in units of the last printed decimal (10^-decimals m²), decimals 0 to 17.
using PrintedArea = AreaInteger;

// The area twice / 2^(kTwiceAreaShift + 1) m² in units of 10^-decimals, rounded
// to the nearest, a tie away from zero (as the programs print their fields).
PrintedArea roundedArea(const AreaInteger& twice, int decimals);

// The printed areas of parts whose areas add up to a whole printed as `total`:
// each part's area in units (twice / 2^(kTwiceAreaShift + 1) · 10^decimals)
// rounded down, and one unit more to as many parts as the total still needs,
// those with the largest remainders (of equal ones, or ones closer than the
// parts' areas are known, 2^-59 m², the earlier). They add up to
// `total` exactly; each lies within one unit of its part's area, when the parts'
// areas given add up to the whole's within a small share of a unit.
std::vector<PrintedArea> apportionedAreas(const std::vector<AreaInteger>& twice, const PrintedArea& total,
                                          int decimals);

// The digits of a printed area with its point: "1234.57", "0.00", "17" at 0 decimals.
std::string areaText(const PrintedArea& area, int decimals);

}  // namespace naroze::sheets
