#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "records/text_buffer.h"
#include "records/wkt.h"

namespace naroze::records {

// Reads `hex`, a geometry's WKB in hexadecimal digits (either case), into
// `geometry` as readWkt would read its WKT: the same types, parts and rings (a
// ring not ending at its first vertex closed), the vertices' texts empty. Both
// byte orders, ISO types with Z, M or ZM, and the extended types (Z, M and SRID
// flags, the SRID read and left out). A point of NaN ordinates is EMPTY, as
// writers give POINT EMPTY. False with the reason in `error` (without "ERROR ")
// for digits that are not hexadecimal, a WKB cut short or followed by more, an
// unknown type, a member of a multi-geometry of another type, or an ordinate
// that is not finite (named by part and vertex, counted from 0).
bool readWkb(std::string_view hex, WktGeometry& geometry, std::string& error);

// Hexadecimal WKB as the programs write it: little-endian, two dimensions,
// upper-case digits, whatever the machine's byte order.
inline constexpr std::uint32_t kWkbPoint = 1, kWkbLineString = 2, kWkbPolygon = 3;
void appendWkbWord(TextBuffer& out, std::uint32_t value);
// The byte order and the type of a geometry.
void appendWkbStart(TextBuffer& out, std::uint32_t type);
// A vertex: the easting, then the northing.
void appendWkbVertex(TextBuffer& out, double easting, double northing);

}  // namespace naroze::records
