#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace naroze::sheets {

// The scales of the index, from the largest sheet to the smallest.
enum class Scale { s10000, s5000, s2000, s1000, s500 };

int denominatorOf(Scale scale);

// "1:2000" or "2000".
std::optional<Scale> scaleFrom(std::string_view text);

// A sheet's size at a scale, in metres: X (northing) by Y (easting).
struct SheetSize {
    std::int64_t x;
    std::int64_t y;
};
SheetSize sizeOf(Scale scale);

// Rows are counted from X 4,920,000 and columns from the zone's millions plus
// 332,000 in Y. The index covers the rows 096 to 255 and the columns 00 to 41 of
// each zone: X from its south edge (inclusive) to its north edge (exclusive), Y
// less the zone's millions from the west offset (inclusive) to the east offset
// (exclusive), 168 km either side of the central meridian.
inline constexpr std::int64_t kRowOrigin = 4'920'000;
inline constexpr std::int64_t kFirstRow = 96;
inline constexpr std::int64_t kLastRow = 255;
inline constexpr std::int64_t kLastColumn = 41;
inline constexpr std::int64_t kSouthEdge = kRowOrigin + kFirstRow * 5'000;       // 5,400,000
inline constexpr std::int64_t kNorthEdge = kRowOrigin + (kLastRow + 1) * 5'000;  // 6,200,000
inline constexpr std::int64_t kWestOffset = 332'000;
inline constexpr std::int64_t kEastOffset = kWestOffset + (kLastColumn + 1) * 8'000;  // 668,000
inline constexpr int kFirstZone = 5;
inline constexpr int kLastZone = 8;

// The zone of a point of the index, or nothing for a point outside it.
std::optional<int> zoneOf(double x, double y);

// The west edge of a zone's sheets.
inline std::int64_t westEdgeOf(int zone) { return zone * std::int64_t{1'000'000} + kWestOffset; }
inline std::int64_t eastEdgeOf(int zone) { return zone * std::int64_t{1'000'000} + kEastOffset; }

// Why a point outside the index may have been meant to lie in it: its X and Y
// exchanged lie in the index, it looks like a PL-1992 point, or its Y lacks the
// zone's digit in front. Empty when none; else the hint, with the parentheses,
// for after "outside the sheet index".
std::string_view outsideHint(double x, double y);

// A sheet: its row counted from X 4,920,000 and its column from
// its zone's west edge, in sheets of its scale.
struct Sheet {
    int zone;
    Scale scale;
    std::int64_t row;
    std::int64_t column;

    friend bool operator==(const Sheet&, const Sheet&) = default;
};

// The sheet that holds a point of the index: a point on a frame line belongs
// to the sheet north or east of it.
Sheet sheetAt(double x, double y, int zone, Scale scale);

// The sheet's frame, in metres.
struct Frame {
    std::int64_t south;
    std::int64_t west;
    std::int64_t north;
    std::int64_t east;
};
Frame frameOf(const Sheet& sheet);

// An id of one of the index's forms, with or without the leading zeros of its
// second and third parts; nothing for any other text.
std::optional<Sheet> sheetFromId(std::string_view id);

// The id as written canonically ("6.179.07.20"), at most kMaxIdLength characters.
inline constexpr std::size_t kMaxIdLength = 16;
std::size_t writeSheetId(const Sheet& sheet, char* out);
std::string sheetId(const Sheet& sheet);

}  // namespace naroze::sheets
