#pragma once

#include "seeded_random.h"
#include "sheets/sheet_index.h"

namespace naroze::testing_support {

struct ParcelCentre {
    double x, y;
};

// A seeded parcel's centre: within half a sheet of `size` of a node some 700 km
// north of the rows' origin (up to 19 rows more) and `firstColumn` to 29 more
// columns east of the zone's west edge. The draws in one order, so that a seed
// names the same parcels whatever order a compiler evaluates operands in.
inline ParcelCentre parcelCentre(SeededRandom& random, const sheets::SheetSize& size, int firstColumn) {
    const double sx = static_cast<double>(size.x), sy = static_cast<double>(size.y);
    const double row = static_cast<double>(700'000 / size.x + random.below(20));
    const double north = random.unit() - 0.5;
    const double column = static_cast<double>(firstColumn) + static_cast<double>(random.below(30));
    const double east = random.unit() - 0.5;
    return {sheets::kRowOrigin + sx * row + sx * north, 6'332'000 + sy * column + sy * east};
}

}  // namespace naroze::testing_support
