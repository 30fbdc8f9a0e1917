#include "geometry/interpolate_corner.h"

#include <cmath>

#include "extended/float_trap.h"

namespace naroze {
namespace {

// ((known - fromA) * ((otherB - otherA) / (knownB - knownA))) + otherA, evaluated
// in exactly this order.
double alongLine(double knownA, double otherA, double knownB, double otherB, double known) {
    using namespace trapped;
    if (std::isfinite(knownA) && std::isfinite(otherA) && std::isfinite(knownB) && std::isfinite(otherB) &&
        std::isfinite(known)) {
        // Differences of finite doubles stay below 2^1025 and, when not zero, above
        // 2^-1075; their quotient, the product and the sum stay below 2^3125, far
        // inside the extended range. Only the division and the store can trap.
        const Extended a = Extended::fromDouble(knownA), o = Extended::fromDouble(otherA);
        const Extended offset = Extended::fromDouble(known) - a;
        const Extended slope = divide(Extended::fromDouble(otherB) - o, Extended::fromDouble(knownB) - a);
        return toDouble(offset * slope + o);
    }
    const Extended offset = subtract(Extended::fromDouble(known), Extended::fromDouble(knownA));
    const Extended numerator = subtract(Extended::fromDouble(otherB), Extended::fromDouble(otherA));
    const Extended denominator = subtract(Extended::fromDouble(knownB), Extended::fromDouble(knownA));
    const Extended slope = divide(numerator, denominator);
    const Extended product = multiply(offset, slope);
    return toDouble(add(product, Extended::fromDouble(otherA)));
}

}  // namespace

Point interpolateCorner(double xA, double yA, double xB, double yB, std::string_view axisAnswer,
                        double knownCoordinate) {
    if (axisAnswer == "X") return {knownCoordinate, alongLine(xA, yA, xB, yB, knownCoordinate)};
    return {alongLine(yA, xA, yB, xB, knownCoordinate), knownCoordinate};
}

}  // namespace naroze
