#pragma once

#include <string_view>

namespace naroze {

struct Point {
    double x;
    double y;
};

// The point of line AB with the known coordinate: the known X when the answer is
// exactly "X", the known Y for any other answer. Every intermediate is rounded to
// extended precision and only the sum to a double. A zero divisor, an invalid
// operation or a result beyond the double range raises the matching FloatTrap.
Point interpolateCorner(double xA, double yA, double xB, double yB, std::string_view axisAnswer,
                        double knownCoordinate);

}  // namespace naroze
