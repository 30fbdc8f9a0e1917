#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "records/record_format.h"
#include "records/wkt.h"
#include "sheets/sheet_index.h"
#include "sheets_tool/sheet_records.h"

namespace naroze::sheets_tool {

// What a record with a WKT geometry is answered with.
enum class WktRows {
    sheet,      // find: a POINT's sheet
    crossings,  // cross --scale: one row a crossing
    pieces,     // cross --scale --pieces: one row a piece of a part on one sheet
    sheets,     // cover: one row, the ids of every sheet the geometry lies on
};

// How the geometries are written, in the records and in the rows: WKT, or WKB
// in hexadecimal digits.
enum class GeometryForm { wkt, wkb };

// Records whose field `field` (from 1) holds a geometry in `form`, in GIS order,
// the easting first, answered with rows that begin with the record's other
// fields: find's one row, the other fields and the sheet; cross's rows, the other
// fields then part, vertex (as --vertex-numbers marks it), sheet_from, sheet_to,
// x, y and the crossing as a POINT, or the other fields then part, sheet (and a
// polygon's area) and the piece as a LINESTRING or POLYGON, in `form` (in WKB
// the points whose digits the rows write are the doubles of those digits); or
// cover's one row, the other fields and the ids of
// the geometry's sheets in the index's order, blank-separated, in one field (a
// POINT's find sheet, a line's sheets that cross names, a polygon's every sheet
// it has area on, from its cut). A failed record is one row: its other fields and
// the error. Rows end with `lineEnd`.
class WktAnswerer final : public records::LineAnswerer {
public:
    WktAnswerer(const records::RecordFormat& format, sheets::Scale scale, std::size_t field, WktRows rows,
                std::string_view lineEnd, GeometryForm form = GeometryForm::wkt)
        : format_(format), scale_(scale), field_(field), rows_(rows), form_(form), lineEnd_(lineEnd) {}
    records::LineKind answerLine(std::string_view line, records::TextBuffer& out) const override;
    void answerHeader(std::string_view line, records::TextBuffer& out) const override;
    // With --pieces, a first record of a POLYGON or MULTIPOLYGON gives the pieces' area column.
    void answerHeaderOf(std::string_view line, std::string_view firstRecord, records::TextBuffer& out) const override;
    // A line's or a polygon's record may be as long as cross --scale's (a river, a commune's boundary).
    std::size_t maxLineLength() const override {
        return rows_ == WktRows::sheet ? records::kMaxLineLength : kMaxLineRecordLength;
    }

private:
    records::LineKind coverSheets(const records::WktGeometry& geometry, const std::vector<int>& zones,
                                  const std::vector<std::string_view>& fields, records::TextBuffer& out) const;
    records::LineKind cutPolygons(const records::WktGeometry& geometry, const std::vector<std::string_view>& fields,
                                  records::TextBuffer& out) const;

    const records::RecordFormat& format_;
    sheets::Scale scale_;
    std::size_t field_;
    WktRows rows_;
    GeometryForm form_;
    std::string_view lineEnd_;
};

}  // namespace naroze::sheets_tool
