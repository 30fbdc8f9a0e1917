#pragma once

#include <cstdint>

namespace naroze::sheets {

// Every coordinate of the index lies between 2^22 and 2^24, where a double is a
// multiple of 2^-30: times 2^30 it is an integer below 2^54, exactly, and so are
// the differences of two of them. The walk decides on these integers only.
inline constexpr int kCoordinateShift = 30;

// A product with a power of two is exact, as ldexp is, without its call.
inline std::int64_t exactCoordinate(double v) { return static_cast<std::int64_t>(v * 0x1p30); }
static_assert(0x1p30 == static_cast<double>(std::int64_t{1} << kCoordinateShift));

inline constexpr std::int64_t exactMetres(std::int64_t metres) { return metres * (std::int64_t{1} << kCoordinateShift); }

}  // namespace naroze::sheets
