#pragma once

// An exact model of the program's three numeric algorithms, computed with MPFR at
// a 64-bit significand with the x87 exponent range and subnormals. It shares no
// arithmetic with the program: it is what the program's results are judged by.

#include <cstdint>
#include <string>
#include <string_view>

namespace naroze::reference {

enum class Outcome { value, invalidToken, invalidOperation, divisionByZero, overflow };

struct NumberResult {
    Outcome outcome;
    double value;  // when outcome is Outcome::value
};

// The value of a number token of the number grammar.
NumberResult numberValue(std::string_view token);

// The fixed-point field of a double.
std::string formatFixed(double value, int width, int decimals);

struct CornerResult {
    Outcome outcome;
    double x, y;
};

// The point of line AB with the known coordinate.
CornerResult interpolateCorner(double xA, double yA, double xB, double yB, std::string_view answer, double known);

// The extended value nearest to 10^n, as its 64-bit significand and biased exponent.
struct ExtendedParts {
    std::uint64_t significand;
    int biasedExponent;
};
ExtendedParts nearestPowerOfTen(unsigned long n);

}  // namespace naroze::reference
