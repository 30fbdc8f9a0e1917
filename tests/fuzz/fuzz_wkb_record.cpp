// Any bytes as the hexadecimal WKB of a naroze-sheets record (the first byte
// chooses the rows and the scale): the reader's parts and polygons hold its
// vertices, every one finite; a record gives a failed row beginning with its
// other field and "ERROR ", or rows whose geometries are WKB again that the
// reader takes, of the type its column names.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "extended/floating_point_mode.h"
#include "records/wkb.h"
#include "sheets/sheet_index.h"
#include "sheets_tool/wkt_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace naroze;
    setFloatingPointMode();
    if (size < 1) return 0;
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 1; i < size; ++i) {
        hex += digits[data[i] >> 4];
        hex += digits[data[i] & 15];
    }
    records::WktGeometry g;
    std::string error;
    if (records::readWkb(hex, g, error)) {
        std::size_t last = 0;
        for (const std::size_t end : g.partEnds) {
            if (end < last) __builtin_trap();
            last = end;
        }
        if (last != g.vertices.size() || g.type.empty()) __builtin_trap();
        for (const std::size_t end : g.polygonEnds) {
            if (end > g.partEnds.size()) __builtin_trap();
        }
        for (const records::WktVertex& v : g.vertices) {
            if (!std::isfinite(v.x) || !std::isfinite(v.y)) __builtin_trap();
        }
    } else if (error.rfind("invalid WKB: ", 0) != 0) {
        __builtin_trap();
    }

    const sheets_tool::WktRows kinds[] = {sheets_tool::WktRows::crossings, sheets_tool::WktRows::pieces,
                                          sheets_tool::WktRows::sheets, sheets_tool::WktRows::sheet};
    const sheets_tool::WktRows rows = kinds[data[0] & 3];
    const sheets::Scale scale = static_cast<sheets::Scale>((data[0] >> 2) % 5);
    records::RecordFormat format;
    format.delimiter = ';';
    format.decimals = (data[0] >> 5) * 2;
    records::TextBuffer out;
    const records::LineKind kind =
        sheets_tool::WktAnswerer(format, scale, 2, rows, "\n", sheets_tool::GeometryForm::wkb)
            .answerLine("k;" + hex, out);
    const std::string_view text = out.view();
    if (kind == records::LineKind::failed) {
        if (text.rfind("k;ERROR ", 0) != 0) __builtin_trap();
        return 0;
    }
    if (kind != records::LineKind::rows) return 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) __builtin_trap();
        const std::string_view row = text.substr(start, end - start);
        const std::string_view geometry = row.substr(row.rfind(';') + 1);
        records::WktGeometry back;
        if (!records::readWkb(geometry, back, error)) __builtin_trap();
        const records::WktBase expected = rows == sheets_tool::WktRows::crossings ? records::WktBase::point
                                          : back.base == records::WktBase::polygon ? records::WktBase::polygon
                                                                                    : records::WktBase::lineString;
        if (back.base != expected || back.empty) __builtin_trap();
        start = end + 1;
    }
    return 0;
}
