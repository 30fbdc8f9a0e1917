#pragma once

#include <string>

namespace naroze {

// A number as a fixed-point field: at least `width` characters, blanks in front,
// `decimals` digits after the point, from a 19-character decimal digit string of
// the magnitude scaled below 16. Magnitudes of 2^120 and above are written in
// exponent form, infinities as "+Inf" and "-Inf", a NaN as "Nan".
std::string formatFixed(double value, int width, int decimals);

}  // namespace naroze
