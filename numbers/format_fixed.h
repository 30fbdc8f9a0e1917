#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace naroze {

// A number as a fixed-point field: at least `width` characters, blanks in front,
// `decimals` digits after the point, from a 19-character decimal digit string of
// the magnitude scaled below 16. Magnitudes of 2^120 and above are written in
// exponent form, infinities as "+Inf" and "-Inf", a NaN as "Nan".
std::string formatFixed(double value, int width, int decimals);

// The same field written into `out`, which holds at least
// fixedFieldCapacity(width, decimals) characters; returns its length.
std::size_t writeFixedField(char* out, double value, int width, int decimals);

constexpr std::size_t fixedFieldCapacity(int width, int decimals) {
    // A sign, 37 integer digits, a point and the decimals; or the exponent form,
    // which takes width - 9 digits after its point from a width of 11 on.
    const std::size_t fixed = 39 + static_cast<std::size_t>(decimals > 0 ? decimals : 0);
    const std::size_t exponent = 10 + static_cast<std::size_t>(width > 10 ? width - 10 : 0);
    const std::size_t padded = static_cast<std::size_t>(width > 0 ? width : 0);
    const std::size_t larger = fixed > exponent ? fixed : exponent;
    return larger > padded ? larger : padded;
}

// The two routes to a field's digits, apart so that they can be compared with
// each other: the magnitude as round(m · 10^17) with m = magnitude / 10^decimalExponent
// below 16, through the extended type for any finite magnitude, or in integers,
// which answer (true) where each step is exact before its rounding.
namespace fixed_field_detail {
struct ScaledMagnitude {
    std::uint64_t digits;
    int decimalExponent;
    friend bool operator==(ScaledMagnitude, ScaledMagnitude) = default;
};
ScaledMagnitude scaledByExtended(double magnitude);
bool scaledByIntegers(double magnitude, ScaledMagnitude& scaled);
// The field's digits (magnitude · 10^decimals rounded half up, as the digit
// string's rounding gives it) straight from the exact product, where that
// product lies far enough from a half; false elsewhere.
bool keptByProduct(double magnitude, int decimals, std::uint64_t& kept);
}  // namespace fixed_field_detail

}  // namespace naroze
