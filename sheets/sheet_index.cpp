/*
 * Converts points in zoned coordinates to map sheets, and sheets to metric frames and dotted
 * identifiers and back. A sheet is a zone, a scale and a row and column counted at that scale from
 * the south and west, so finer levels multiply these numbers and coarser ones divide them. zoneOf
 * comes first: sheetAt takes the zone it is given without checking it. sheetFromId builds the
 * numbers from the coarsest level down, while writeSheetId peels them off from the finest up, so
 * the two must mirror each other's arithmetic.
 */
#include "sheets/sheet_index.h"

#include <array>
#include <charconv>

#include "sheets/exact_coordinate.h"

namespace naroze::sheets {
namespace {

// The quarters of a sheet: 1 north-west, 2 north-east, 3 south-west, 4 south-east.
int quarterOf(std::int64_t rowInSheet, std::int64_t columnInSheet) {
    // Rows count northward, so remainder 1 is the northern half: (1, 0) gives 1 and (0, 1) gives
    // 4.
    return (rowInSheet == 1 ? 1 : 3) + static_cast<int>(columnInSheet);
}

// The 5 × 5 grid of 1:2 000 sheets, numbered row by row from the north-west.
int gridNumberOf(std::int64_t rowInSheet, std::int64_t columnInSheet) {
    // Numbers run from the north while rows run from the south, hence 4 - rowInSheet: row 3,
    // column 1 gives 1 * 5 + 1 + 1 = 7.
    return static_cast<int>((4 - rowInSheet) * 5 + columnInSheet + 1);
}

// Fills exactly `width` characters from the right, padding with zeros and adding no terminator.
// The value must be non-negative and fit the width, since higher digits would be dropped.
char* writeDigits(char* out, std::int64_t value, int width) {
    for (int i = width; i-- > 0;) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// A part of digits only, of 1 to `most` characters.
std::optional<int> digitsPart(std::string_view part, std::size_t most) {
    // An empty part, as two adjacent dots or a trailing dot leave, is refused here. Leading zeros
    // are accepted, so 7 and 007 read alike.
    if (part.empty() || part.size() > most) return std::nullopt;
    int value = 0;
    for (const char c : part) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<std::int64_t> quarterPart(std::string_view part) {
    const std::optional<int> q = part.size() == 1 ? digitsPart(part, 1) : std::nullopt;
    if (!q || *q < 1 || *q > 4) return std::nullopt;
    return *q;
}

// Descends one level of quarters: the row and column of quarter q of (row, column).
void intoQuarter(std::int64_t& row, std::int64_t& column, std::int64_t q) {
    row = row * 2 + (q <= 2 ? 1 : 0);
    column = column * 2 + (q % 2 == 0 ? 1 : 0);
}

}  // namespace

// The table is indexed by the enumerator's value, so its order must follow that of Scale, as must
// the table in sizeOf.
int denominatorOf(Scale scale) {
    constexpr std::array<int, 5> kDenominators = {10000, 5000, 2000, 1000, 500};
    return kDenominators[static_cast<std::size_t>(scale)];
}

std::optional<Scale> scaleFrom(std::string_view text) {
    if (text.starts_with("1:")) text.remove_prefix(2);
    if (text.empty()) return std::nullopt;
    for (const Scale s : {Scale::s10000, Scale::s5000, Scale::s2000, Scale::s1000, Scale::s500}) {
        int n = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        // The whole text must be consumed and start with no zero, so 2000 and 1:2000 pass but
        // 02000 and 2000x do not.
        if (ec == std::errc{} && end == text.data() + text.size() && text.front() != '0' && n == denominatorOf(s)) {
            return s;
        }
    }
    return std::nullopt;
}

SheetSize sizeOf(Scale scale) {
    constexpr std::array<SheetSize, 5> kSizes = {{{5000, 8000}, {2500, 4000}, {1000, 1600}, {500, 800}, {250, 400}}};
    return kSizes[static_cast<std::size_t>(scale)];
}

std::optional<int> zoneOf(double x, double y) {
    // The negated test also turns away a NaN, for which both comparisons are false. Edges are
    // half-open: the south and west belong to the zone, the north and east do not.
    if (!(x >= static_cast<double>(kSouthEdge) && x < static_cast<double>(kNorthEdge))) return std::nullopt;
    for (int zone = kFirstZone; zone <= kLastZone; ++zone) {
        if (y >= static_cast<double>(westEdgeOf(zone)) && y < static_cast<double>(eastEdgeOf(zone))) return zone;
    }
    return std::nullopt;
}

// Meant for a point zoneOf has refused, which is not checked here. The first matching guess wins,
// and an empty view means no guess.
std::string_view outsideHint(double x, double y) {
    if (zoneOf(y, x)) return " (X and Y swapped? X is the northing)";
    const auto planar = [](double v) { return v >= 100'000 && v <= 900'000; };
    if (planar(x) && planar(y)) return " (PL-1992 coordinates? The index is PL-2000's)";
    // A Y of six digits before the point that a zone's digit in front puts in that zone.
    if (y >= 100'000 && y < 1'000'000) {
        for (int zone = kFirstZone; zone <= kLastZone; ++zone) {
            if (zoneOf(x, zone * 1'000'000.0 + y) == zone) {
                return " (Y without its zone's digit? In PL-2000 Y begins with the zone: 6434567.89)";
            }
        }
    }
    return {};
}

Sheet sheetAt(double x, double y, int zone, Scale scale) {
    const SheetSize size = sizeOf(scale);
    // Integer division counts whole sheets, so a point on a shared frame line falls to the sheet
    // north or east of it: 1250 m above the row origin at 500 m per sheet is row 2. It truncates
    // toward zero, so the point must not lie south or west of the origin.
    return {zone, scale, (exactCoordinate(x) - exactMetres(kRowOrigin)) / exactMetres(size.x),
            (exactCoordinate(y) - exactMetres(westEdgeOf(zone))) / exactMetres(size.y)};
}

Frame frameOf(const Sheet& sheet) {
    const SheetSize size = sizeOf(sheet.scale);
    const std::int64_t south = kRowOrigin + sheet.row * size.x;
    const std::int64_t west = westEdgeOf(sheet.zone) + sheet.column * size.y;
    return {south, west, south + size.x, west + size.y};
}

std::optional<Sheet> sheetFromId(std::string_view id) {
    std::array<std::string_view, 6> parts;
    std::size_t count = 0;
    for (;;) {
        const std::size_t dot = id.find('.');
        // Checked before the write, so a seventh part is refused instead of overrunning the array.
        if (count == parts.size()) return std::nullopt;
        parts[count++] = id.substr(0, dot);
        if (dot == std::string_view::npos) break;
        id.remove_prefix(dot + 1);
    }
    if (count < 3) return std::nullopt;
    const std::optional<int> zone = parts[0].size() == 1 ? digitsPart(parts[0], 1) : std::nullopt;
    const std::optional<int> row = digitsPart(parts[1], 3);
    const std::optional<int> column = digitsPart(parts[2], 2);
    if (!zone || *zone < kFirstZone || *zone > kLastZone || !row || *row < kFirstRow || *row > kLastRow || !column ||
        *column > kLastColumn) {
        return std::nullopt;
    }
    Sheet sheet{*zone, Scale::s10000, *row, *column};
    if (count >= 4) {
        // The length of the fourth part selects the branch: one digit is a 1:5 000 quarter, which
        // ends the identifier, and two digits are a 1:2 000 number, which up to two quarters may
        // follow.
        if (parts[3].size() == 1) {
            const std::optional<std::int64_t> q = quarterPart(parts[3]);
            if (!q || count != 4) return std::nullopt;
            intoQuarter(sheet.row, sheet.column, *q);
            sheet.scale = Scale::s5000;
        } else {
            const std::optional<int> n = parts[3].size() == 2 ? digitsPart(parts[3], 2) : std::nullopt;
            if (!n || *n < 1 || *n > 25) return std::nullopt;
            // Inverse of gridNumberOf: 7 gives row 4 - 6 / 5 = 3 and column 6 % 5 = 1 within the
            // sheet.
            sheet.row = sheet.row * 5 + (4 - (*n - 1) / 5);
            sheet.column = sheet.column * 5 + (*n - 1) % 5;
            sheet.scale = Scale::s2000;
            for (std::size_t i = 4; i < count; ++i) {
                const std::optional<std::int64_t> q = quarterPart(parts[i]);
                if (!q) return std::nullopt;
                intoQuarter(sheet.row, sheet.column, *q);
                sheet.scale = i == 4 ? Scale::s1000 : Scale::s500;
            }
        }
    }
    return sheet;
}

// Writes at most 15 characters, at 1:500, without a terminator, and returns the count; the zone
// must be a single digit. For example, row 43, column 18 at 1:500 peels to quarter 1, then quarter
// 2, then number 25, leaving row 2, column 0, so the text after the zone is .002.00.25.2.1.
std::size_t writeSheetId(const Sheet& sheet, char* out) {
    // The row and column of each level, from the 1:10 000 sheet down.
    std::int64_t row = sheet.row, column = sheet.column;
    std::array<int, 2> quarters{};  // of the 1:1 000 and 1:500 levels, the finer last
    int quarterCount = 0;
    if (sheet.scale == Scale::s500 || sheet.scale == Scale::s1000) {
        quarterCount = sheet.scale == Scale::s500 ? 2 : 1;
        for (int i = quarterCount; i-- > 0;) {
            quarters[static_cast<std::size_t>(i)] = quarterOf(row % 2, column % 2);
            row /= 2;
            column /= 2;
        }
    }
    int below = 0;  // the 1:5 000 quarter or the 1:2 000 number
    if (sheet.scale == Scale::s5000) {
        below = quarterOf(row % 2, column % 2);
        row /= 2;
        column /= 2;
    } else if (sheet.scale != Scale::s10000) {
        below = gridNumberOf(row % 5, column % 5);
        row /= 5;
        column /= 5;
    }
    char* p = out;
    *p++ = static_cast<char>('0' + sheet.zone);
    *p++ = '.';
    p = writeDigits(p, row, 3);
    *p++ = '.';
    p = writeDigits(p, column, 2);
    if (sheet.scale != Scale::s10000) {
        *p++ = '.';
        // The width carries meaning: 1:2 000 number 3 must be written 03, or sheetFromId would
        // read it as a 1:5 000 quarter.
        p = writeDigits(p, below, sheet.scale == Scale::s5000 ? 1 : 2);
    }
    for (int i = 0; i < quarterCount; ++i) {
        *p++ = '.';
        *p++ = static_cast<char>('0' + quarters[static_cast<std::size_t>(i)]);
    }
    return static_cast<std::size_t>(p - out);
}

std::string sheetId(const Sheet& sheet) {
    char text[kMaxIdLength];
    // The length is passed along because the buffer holds no terminator.
    return {text, writeSheetId(sheet, text)};
}

}  // namespace naroze::sheets
