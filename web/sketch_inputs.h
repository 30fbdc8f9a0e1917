#pragma once

#include <optional>
#include <string_view>

#include "geometry/interpolate_corner.h"

namespace naroze::web {

// What the sketch beside a result shows: the dialogue's entered numbers and its
// found point, as the dialogue stored them.
struct SketchInputs {
    double xA, yA, xB, yB;
    bool knownIsX;
    double knownCoordinate;
    Point found;
};

// Reads the bytes a finished dialogue was given in the dialogue's own order,
// through the same console operations, so every double is the one it used.
// Nothing when a read or the interpolation fails.
std::optional<SketchInputs> sketchInputs(std::string_view typed);

}  // namespace naroze::web
