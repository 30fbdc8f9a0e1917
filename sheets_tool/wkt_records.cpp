#include "sheets_tool/wkt_records.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/fields.h"
#include "records/wkb.h"
#include "records/wkt.h"
#include "sheets/area_rounding.h"
#include "sheets/sheet_cover.h"
#include "sheets/sheet_cut.h"
#include "sheets/sheet_line.h"

namespace naroze::sheets_tool {
namespace {

using records::LineKind;
using records::RecordFormat;
using records::TextBuffer;
using records::WktBase;
using records::WktGeometry;
using records::WktVertex;

// Every field of the line, the empty ones at its end too, so that each row keeps
// the record's columns: a field holds at most the text up to the next delimiter.
void splitEveryField(std::string_view line, char delimiter, std::vector<std::string_view>& fields) {
    const std::size_t most = static_cast<std::size_t>(std::count(line.begin(), line.end(), delimiter)) + 1;
    fields.resize(most + 1);
    fields.resize(records::splitFields(line, delimiter, fields.data(), most));
}

// A record's fields other than the WKT's, each followed by the delimiter.
void appendOtherFields(TextBuffer& out, const std::vector<std::string_view>& fields, std::size_t wkt, char delimiter) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i == wkt) continue;
        out.append(fields[i]);
        out.append(delimiter);
    }
}

void appendSheetId(TextBuffer& out, const sheets::Sheet& sheet) {
    out.commit(sheets::writeSheetId(sheet, out.room(sheets::kMaxIdLength)));
}

std::string_view typesTaken(WktRows rows) {
    if (rows == WktRows::sheet) return "find takes POINT";
    if (rows == WktRows::sheets) return "cover takes POINT, LINESTRING, MULTILINESTRING, POLYGON or MULTIPOLYGON";
    return "cross --scale takes LINESTRING, MULTILINESTRING, POLYGON or MULTIPOLYGON";
}

bool takes(WktRows rows, WktBase base) {
    if (rows == WktRows::sheet) return base == WktBase::point;
    if (rows == WktRows::sheets && base == WktBase::point) return true;
    return base == WktBase::lineString || base == WktBase::multiLineString || base == WktBase::polygon ||
           base == WktBase::multiPolygon;
}

void appendNumber(TextBuffer& out, std::size_t n) { records::appendDecimal(out, n); }

// The zone of a part's vertices, or the failure appended, naming the part and
// the vertex from 0.
std::optional<int> partZone(const WktVertex* v, std::size_t count, std::size_t part, TextBuffer& out) {
    std::optional<int> zone;
    for (std::size_t k = 0; k < count; ++k) {
        const std::optional<int> z = sheets::zoneOf(v[k].x, v[k].y);
        if (!z || (zone && *z != *zone)) {
            out.append("ERROR Part ");
            appendNumber(out, part);
            out.append(", vertex ");
            appendNumber(out, k);
            if (!z) {
                out.append(" outside the sheet index");
                out.append(sheets::outsideHint(v[k].x, v[k].y));
            } else {
                out.append(" in zone ");
                appendNumber(out, static_cast<std::size_t>(*z));
                out.append(", vertex 0 in zone ");
                appendNumber(out, static_cast<std::size_t>(*zone));
            }
            return std::nullopt;
        }
        zone = z;
    }
    return zone;
}

// WKT's numbers have a decimal point whatever the other columns have.
RecordFormat withDecimalPoint(RecordFormat format) {
    format.decimalComma = false;
    return format;
}

// The double of a coordinate as the crossing rows write it: the double nearest
// to the written digits, as a GIS reader of the WKT (and the plugin) takes them,
// so that WKB carries the same points as WKT.
double asWritten(double value, const RecordFormat& pointFormat) {
    thread_local TextBuffer digits;
    digits.clear();
    records::appendCoordinate(digits, value, pointFormat);
    double written = value;
    const std::string_view text = digits.view();
    static_cast<void>(std::from_chars(text.data(), text.data() + text.size(), written));
    return written;
}

// A crossing or a frame corner as the geometry's form writes it, the easting first.
void appendAddedPoint(TextBuffer& out, double x, double y, const RecordFormat& pointFormat, GeometryForm form) {
    if (form == GeometryForm::wkb) {
        records::appendWkbVertex(out, asWritten(y, pointFormat), asWritten(x, pointFormat));
        return;
    }
    records::appendCoordinate(out, y, pointFormat);
    out.append(' ');
    records::appendCoordinate(out, x, pointFormat);
}

// One of the record's vertices as the geometry's form writes it: its digits as
// the record has them, or its doubles.
void appendOwnVertex(TextBuffer& out, const WktVertex& v, GeometryForm form) {
    if (form == GeometryForm::wkb) {
        records::appendWkbVertex(out, v.y, v.x);
        return;
    }
    out.append(v.eastingText);
    out.append(' ');
    out.append(v.northingText);
}

// The rows of one part's walk: a crossing's row once the sheet after it is
// known; a piece's row once it has its last point, a piece of one point (after
// a ring's closing crossing) left out. A piece's vertices are written as the
// record has them, its crossings as the crossing rows write them. A ring that
// ends in the sheet it starts in has one piece there, the part's last: from its
// last crossing through its first vertex to its first crossing.
class RowWriter final : public sheets::LineVisitor {
public:
    RowWriter(const RecordFormat& format, WktRows rows, GeometryForm form, std::string_view lineEnd,
              const std::vector<std::string_view>& fields, std::size_t wktField, TextBuffer& out, TextBuffer& points)
        : format_(format),
          pointFormat_(withDecimalPoint(format)),
          rows_(rows),
          form_(form),
          lineEnd_(lineEnd),
          fields_(fields),
          wktField_(wktField),
          out_(out),
          points_(points),
          delimiter_(format.delimiter),
          quote_(format.delimiter == ',' && form == GeometryForm::wkt) {}

    void startPart(std::size_t part, const WktVertex* vertices, bool ring) {
        part_ = part;
        vertices_ = vertices;
        ring_ = ring;
        holding_ = ring && rows_ == WktRows::pieces;
        firstPiece_.clear();
        firstPieceCount_ = 0;
        partStart_ = out_.size();
        current_.reset();
        pending_ = {};
        started_ = ringClosed_ = false;
        pendingVertex_.reset();
        points_.clear();
        pointCount_ = 0;
    }

    void sheet(const sheets::Sheet& sheet) override {
        if (rows_ == WktRows::crossings && pending_.mark != 0 && current_) crossingRow(*current_, sheet);
        pending_ = {};
        current_ = sheet;
    }
    void segment(std::size_t first) override {
        segment_ = first;
        if (rows_ != WktRows::pieces) return;
        if (!started_) {
            started_ = true;
            addVertex(0);  // the vertices before the first segment of positive length are the first one
        } else {
            flushVertex();
            pendingVertex_ = first;  // unless the line passes into another sheet there
        }
        lastSegment_ = first;
    }
    void crossing(double x, double y) override {
        pending_ = {'s', segment_, x, y};
        if (rows_ != WktRows::pieces) return;
        flushVertex();
        pieceEndsAt(x, y);
    }
    void vertexCrossing(std::size_t vertex, double x, double y) override {
        pending_ = {'v', vertex, x, y};
        if (rows_ != WktRows::pieces) return;
        if (vertex == 0) {  // a ring's closing crossing, after its last segment
            flushVertex();
            ringClosed_ = true;
        }
        pendingVertex_.reset();  // the crossing stands for the vertex
        pieceEndsAt(x, y);
    }

    void finishPart() {
        if (rows_ != WktRows::pieces) return;
        if (!ringClosed_) {
            flushVertex();
            if (ring_ && !holding_) {
                // Its last vertex is its first: the first piece follows from there.
                nextPoint();
                points_.append(firstPiece_);
                pointCount_ += firstPieceCount_ - 1;
            } else {
                addVertex(lastSegment_ + 1);
            }
            holding_ = false;
            endPiece();
        } else if (!holding_) {
            // The ring passes into another sheet at its end: its first piece is first.
            const std::string later(out_.since(partStart_));
            out_.truncate(partStart_);
            holding_ = false;
            const std::string first = firstPiece_;
            points_.clear();
            points_.append(first);
            pointCount_ = firstPieceCount_;
            current_ = firstSheet_;
            endPiece();
            out_.append(later);
        }
    }

private:
    struct Pending {
        char mark = 0;
        std::size_t vertex = 0;
        double x = 0, y = 0;
    };

    void rowStart() {
        appendOtherFields(out_, fields_, wktField_, delimiter_);
        appendNumber(out_, part_);
        out_.append(delimiter_);
    }
    void geometryStart(std::string_view type, std::uint32_t wkbType) {
        if (form_ == GeometryForm::wkb) {
            records::appendWkbStart(out_, wkbType);
            return;
        }
        if (quote_) out_.append('"');
        out_.append(type);
        out_.append(" (");
    }
    void geometryEnd() {
        if (form_ == GeometryForm::wkt) out_.append(')');
        if (quote_) out_.append('"');
        out_.append(lineEnd_);
    }

    void crossingRow(const sheets::Sheet& from, const sheets::Sheet& to) {
        rowStart();
        out_.append(pending_.mark);
        appendNumber(out_, pending_.vertex);
        out_.append(delimiter_);
        appendSheetId(out_, from);
        out_.append(delimiter_);
        appendSheetId(out_, to);
        out_.append(delimiter_);
        records::appendPoint(out_, pending_.x, pending_.y, format_);
        out_.append(delimiter_);
        geometryStart("POINT", records::kWkbPoint);
        appendCrossing(out_, pending_.x, pending_.y);
        geometryEnd();
    }

    void appendCrossing(TextBuffer& out, double x, double y) { appendAddedPoint(out, x, y, pointFormat_, form_); }
    void nextPoint() {
        if (pointCount_++ != 0 && form_ == GeometryForm::wkt) points_.append(',');
    }
    void addVertex(std::size_t k) {
        nextPoint();
        appendOwnVertex(points_, vertices_[k], form_);
    }
    void flushVertex() {
        if (pendingVertex_) addVertex(*pendingVertex_);
        pendingVertex_.reset();
    }
    // The piece so far ends at the crossing, where the next begins.
    void pieceEndsAt(double x, double y) {
        nextPoint();
        appendCrossing(points_, x, y);
        endPiece();
        pointCount_ = 1;
        appendCrossing(points_, x, y);
    }
    void endPiece() {
        if (holding_ && pointCount_ >= 2 && current_) {
            holding_ = false;
            firstPiece_.assign(points_.view());
            firstPieceCount_ = pointCount_;
            firstSheet_ = *current_;
        } else if (pointCount_ >= 2 && current_) {
            rowStart();
            appendSheetId(out_, *current_);
            out_.append(delimiter_);
            geometryStart("LINESTRING", records::kWkbLineString);
            if (form_ == GeometryForm::wkb) records::appendWkbWord(out_, static_cast<std::uint32_t>(pointCount_));
            out_.append(points_.view());
            geometryEnd();
        }
        points_.clear();
        pointCount_ = 0;
    }

    const RecordFormat& format_;
    RecordFormat pointFormat_;
    WktRows rows_;
    GeometryForm form_;
    std::string_view lineEnd_;
    const std::vector<std::string_view>& fields_;
    std::size_t wktField_;
    TextBuffer& out_;
    TextBuffer& points_;
    char delimiter_;
    bool quote_;
    std::size_t part_ = 0;
    const WktVertex* vertices_ = nullptr;
    std::optional<sheets::Sheet> current_;
    Pending pending_;
    std::size_t segment_ = 0;
    bool started_ = false, ringClosed_ = false;
    bool ring_ = false, holding_ = false;  // holding: the ring's first piece not yet ended
    std::string firstPiece_;
    std::size_t firstPieceCount_ = 0;
    std::optional<sheets::Sheet> firstSheet_;
    std::size_t partStart_ = 0;
    std::optional<std::size_t> pendingVertex_;
    std::size_t lastSegment_ = 0;
    std::size_t pointCount_ = 0;
};

// Why the geometry cannot be answered, appended; false when it can.
bool geometryFault(const WktGeometry& g, WktRows rows, std::size_t field, TextBuffer& out) {
    const bool taken = takes(rows, g.base);
    if (taken && !g.empty) return false;
    out.append("ERROR ");
    out.append(g.type);
    if (taken) out.append(g.partEnds.empty() ? " EMPTY" : " with an EMPTY part");
    out.append(" in field ");
    appendNumber(out, field + 1);
    out.append(": ");
    out.append(taken ? std::string_view("no vertices to answer") : typesTaken(rows));
    return true;
}

// The zone of find's point, or the failure appended as find's records give it.
std::optional<int> pointZone(const WktVertex& p, TextBuffer& out) {
    const std::optional<int> zone = sheets::zoneOf(p.x, p.y);
    if (!zone) {
        out.append("ERROR Point outside the sheet index");
        out.append(sheets::outsideHint(p.x, p.y));
    }
    return zone;
}

// Why a part cannot be walked, appended; its zone when it can.
std::optional<int> walkablePart(const WktVertex* v, std::size_t count, std::size_t part, TextBuffer& out) {
    if (count < 2) {
        out.append("ERROR Part ");
        appendNumber(out, part);
        out.append(" has one vertex: a line needs two");
        return std::nullopt;
    }
    const std::optional<int> zone = partZone(v, count, part, out);
    if (!zone) return std::nullopt;
    if (std::all_of(v, v + count, [&](const WktVertex& w) { return w.x == v[0].x && w.y == v[0].y; })) {
        out.append("ERROR Part ");
        appendNumber(out, part);
        out.append(" has no length: all its vertices are one point");
        return std::nullopt;
    }
    return zone;
}

bool readGeometry(std::string_view text, GeometryForm form, WktGeometry& geometry, std::string& error) {
    return form == GeometryForm::wkb ? records::readWkb(text, geometry, error) : records::readWkt(text, geometry, error);
}

bool isPolygonal(WktBase base) { return base == WktBase::polygon || base == WktBase::multiPolygon; }

void appendZoneFault(TextBuffer& out, std::size_t part, std::size_t vertex, int zone, std::size_t exterior,
                     int exteriorZone) {
    out.append("ERROR Part ");
    appendNumber(out, part);
    out.append(", vertex ");
    appendNumber(out, vertex);
    out.append(" in zone ");
    appendNumber(out, static_cast<std::size_t>(zone));
    out.append(", vertex 0 of part ");
    appendNumber(out, exterior);
    out.append(" in zone ");
    appendNumber(out, static_cast<std::size_t>(exteriorZone));
}

// Why a polygon (parts `first` to `end`, its exterior first, each part checked
// alone) cannot be cut, appended: a hole in another zone than its exterior.
bool polygonFault(const std::vector<int>& zones, std::size_t first, std::size_t end, TextBuffer& out) {
    for (std::size_t part = first + 1; part < end; ++part) {
        if (zones[part] == zones[first]) continue;
        appendZoneFault(out, part, 0, zones[part], first, zones[first]);
        return true;
    }
    return false;
}

// The cut of one polygon's rings as one row a piece: the other fields, the
// polygon's number, the sheet, the piece's area and the piece as a WKT
// POLYGON, each ring closed. The polygon's own vertices are written as the
// record has them, the crossings and the frame's corners as the crossing rows
// write them. False with the fault appended when the polygon has no area.
class PolygonPieceWriter {
public:
    PolygonPieceWriter(const RecordFormat& format, GeometryForm form, std::string_view lineEnd,
                       const std::vector<std::string_view>& fields, std::size_t wktField, TextBuffer& out)
        : format_(format),
          pointFormat_(withDecimalPoint(format)),
          form_(form),
          lineEnd_(lineEnd),
          fields_(fields),
          wktField_(wktField),
          out_(out) {}

    void write(const sheets::PolygonCut& cut, std::size_t polygon, const WktVertex* vertices) {
        const char delimiter = format_.delimiter;
        for (const sheets::CutPiece& piece : cut.pieces) {
            appendOtherFields(out_, fields_, wktField_, delimiter);
            appendNumber(out_, polygon);
            out_.append(delimiter);
            appendSheetId(out_, piece.sheet);
            out_.append(delimiter);
            std::string area = sheets::areaText(piece.area, format_.decimals);
            if (format_.decimalComma) std::replace(area.begin(), area.end(), '.', ',');
            out_.append(area);
            out_.append(delimiter);
            if (form_ == GeometryForm::wkb) {
                appendWkb(piece, vertices);
                continue;
            }
            if (delimiter == ',') out_.append('"');
            out_.append("POLYGON (");
            for (std::size_t r = 0; r < piece.rings.size(); ++r) {
                if (r != 0) out_.append(',');
                out_.append('(');
                const sheets::Ring& ring = piece.rings[r];
                const std::vector<std::size_t>& numbers = piece.vertices[r];
                for (std::size_t k = 0; k <= numbers.size(); ++k) {
                    const std::size_t at = k % numbers.size();  // the first point again at the end
                    if (k != 0) out_.append(',');
                    appendPoint(ring[2 * at], ring[2 * at + 1], numbers[at], vertices);
                }
                out_.append(')');
            }
            out_.append(')');
            if (delimiter == ',') out_.append('"');
            out_.append(lineEnd_);
        }
    }

private:
    void appendPoint(double x, double y, std::size_t number, const WktVertex* vertices) {
        if (number != sheets::kAddedPoint) {
            appendOwnVertex(out_, vertices[number], form_);
        } else {
            appendAddedPoint(out_, x, y, pointFormat_, form_);
        }
    }
    void appendWkb(const sheets::CutPiece& piece, const WktVertex* vertices) {
        records::appendWkbStart(out_, records::kWkbPolygon);
        records::appendWkbWord(out_, static_cast<std::uint32_t>(piece.rings.size()));
        for (std::size_t r = 0; r < piece.rings.size(); ++r) {
            const sheets::Ring& ring = piece.rings[r];
            const std::vector<std::size_t>& numbers = piece.vertices[r];
            records::appendWkbWord(out_, static_cast<std::uint32_t>(numbers.size() + 1));
            for (std::size_t k = 0; k <= numbers.size(); ++k) {
                const std::size_t at = k % numbers.size();  // the first point again at the end
                appendPoint(ring[2 * at], ring[2 * at + 1], numbers[at], vertices);
            }
        }
        out_.append(lineEnd_);
    }

    const RecordFormat& format_;
    RecordFormat pointFormat_;
    GeometryForm form_;
    std::string_view lineEnd_;
    const std::vector<std::string_view>& fields_;
    std::size_t wktField_;
    TextBuffer& out_;
};

// The cut's failure as the walk's checks name it, the vertex counted from 0 in
// its part (`firstPart` the polygon's exterior).
void appendCutFault(const sheets::PolygonCut& cut, std::size_t firstPart, const std::vector<sheets::Ring>& rings,
                    TextBuffer& out) {
    if (cut.failure == sheets::PolygonCut::Failure::notSimple) {
        out.append("ERROR Part ");
        appendNumber(out, firstPart);
        out.append(": rings that cross themselves or each other, or a hole outside the exterior (fix the geometry)");
        return;
    }
    const std::size_t part = firstPart + cut.ring;
    const double x = rings[cut.ring][2 * cut.vertex], y = rings[cut.ring][2 * cut.vertex + 1];
    if (cut.failure == sheets::PolygonCut::Failure::outsideIndex) {
        out.append("ERROR Part ");
        appendNumber(out, part);
        out.append(", vertex ");
        appendNumber(out, cut.vertex);
        out.append(" outside the sheet index");
        out.append(sheets::outsideHint(x, y));
        return;
    }
    appendZoneFault(out, part, cut.vertex, *sheets::zoneOf(x, y), firstPart,
                    *sheets::zoneOf(rings[0][0], rings[0][1]));
}

// The rings of the polygon of parts `firstPart` to `endPart`, its first vertex `firstVertex`.
void polygonRings(const WktGeometry& geometry, std::size_t firstPart, std::size_t endPart, std::size_t firstVertex,
                  std::vector<sheets::Ring>& rings) {
    rings.resize(endPart - firstPart);
    for (std::size_t part = firstPart, begin = firstVertex; part < endPart; ++part) {
        sheets::Ring& ring = rings[part - firstPart];
        ring.clear();
        for (std::size_t k = begin; k < geometry.partEnds[part]; ++k) {
            ring.push_back(geometry.vertices[k].x);
            ring.push_back(geometry.vertices[k].y);
        }
        begin = geometry.partEnds[part];
    }
}

// Why a polygon's cut gives no pieces, appended; false when it gives some.
bool appendNoCut(const sheets::PolygonCut& cut, std::size_t firstPart, const std::vector<sheets::Ring>& rings,
                 TextBuffer& out) {
    if (cut.failure != sheets::PolygonCut::Failure::none) {
        appendCutFault(cut, firstPart, rings, out);
    } else if (cut.pieces.empty()) {
        out.append("ERROR Part ");
        appendNumber(out, firstPart);
        out.append(" has no area: its exterior encloses none");
    } else {
        return false;
    }
    return true;
}

class SheetCollector final : public sheets::CoverVisitor {
public:
    explicit SheetCollector(std::vector<sheets::Sheet>& sheets) : sheets_(sheets) {}
    void sheet(const sheets::Sheet& sheet) override { sheets_.push_back(sheet); }

private:
    std::vector<sheets::Sheet>& sheets_;
};

// The index's order at one scale: rows from the north, each row west to east
// through the zones.
bool beforeInIndex(const sheets::Sheet& a, const sheets::Sheet& b) {
    if (a.row != b.row) return a.row > b.row;
    if (a.zone != b.zone) return a.zone < b.zone;
    return a.column < b.column;
}

}  // namespace

LineKind WktAnswerer::answerLine(std::string_view line, TextBuffer& out) const {
    if (records::isCopiedLine(line, format_.delimiter)) {
        out.append(line);
        return LineKind::copied;
    }
    thread_local std::vector<std::string_view> fields;
    thread_local WktGeometry geometry;
    thread_local std::string error;
    thread_local TextBuffer faults, points;
    thread_local std::vector<int> zones;
    thread_local std::vector<double> xy;
    const char delimiter = format_.delimiter;
    splitEveryField(line, delimiter, fields);
    const std::size_t wkt = field_ - 1;
    faults.clear();
    if (fields.size() <= wkt) {
        faults.append("ERROR Missing field ");
        appendNumber(faults, field_);
        faults.append(": the record has ");
        appendNumber(faults, fields.size());
        faults.append(fields.size() == 1 ? " field" : " fields");
    } else if (!readGeometry(records::unquoted(fields[wkt]), form_, geometry, error)) {
        faults.append("ERROR ");
        faults.append(error);
        faults.append(" in field ");
        appendNumber(faults, field_);
        if (delimiter == ',' && form_ == GeometryForm::wkt) faults.append(" (a WKT holds commas: in quotes, or with -d ';')");
    } else if (!geometryFault(geometry, rows_, wkt, faults)) {
        zones.clear();
        std::size_t begin = 0;
        for (std::size_t part = 0; part < geometry.partEnds.size() && faults.empty(); ++part) {
            const std::size_t end = geometry.partEnds[part];
            const bool point = rows_ == WktRows::sheet || geometry.base == WktBase::point;
            const std::optional<int> zone = point ? pointZone(geometry.vertices[begin], faults)
                                                  : walkablePart(&geometry.vertices[begin], end - begin, part, faults);
            if (zone) zones.push_back(*zone);
            begin = end;
        }
        const bool cut = (rows_ == WktRows::pieces || rows_ == WktRows::sheets) && isPolygonal(geometry.base);
        for (std::size_t p = 0, first = 0; cut && p < geometry.polygonEnds.size() && faults.empty(); ++p) {
            polygonFault(zones, first, geometry.polygonEnds[p], faults);
            first = geometry.polygonEnds[p];
        }
    }
    if (!faults.empty()) {
        appendOtherFields(out, fields, wkt, delimiter);
        out.append(faults.view());
        return LineKind::failed;
    }
    if (rows_ == WktRows::sheet) {
        const WktVertex& p = geometry.vertices[0];
        appendOtherFields(out, fields, wkt, delimiter);
        appendSheetId(out, sheets::sheetAt(p.x, p.y, zones[0], scale_));
        return LineKind::answer;
    }
    if (rows_ == WktRows::sheets) return coverSheets(geometry, zones, fields, out);
    if (rows_ == WktRows::pieces && isPolygonal(geometry.base)) return cutPolygons(geometry, fields, out);
    RowWriter writer(format_, rows_, form_, lineEnd_, fields, wkt, out, points);
    std::size_t begin = 0;
    for (std::size_t part = 0; part < geometry.partEnds.size(); ++part) {
        const std::size_t end = geometry.partEnds[part];
        xy.clear();
        for (std::size_t k = begin; k < end; ++k) {
            xy.push_back(geometry.vertices[k].x);
            xy.push_back(geometry.vertices[k].y);
        }
        const std::size_t count = end - begin;
        const bool ring = count >= 3 && xy[0] == xy[2 * count - 2] && xy[1] == xy[2 * count - 1];
        writer.startPart(part, &geometry.vertices[begin], ring);
        sheets::walkLine(xy.data(), end - begin, zones[part], scale_, writer);
        writer.finishPart();
        begin = end;
    }
    return LineKind::rows;
}

// The sheets of the whole geometry, each once in the index's order: a point's
// sheet, each line part's cover, each polygon's pieces' sheets. A polygon the
// cut refuses, or of no area, makes the record one failed row.
LineKind WktAnswerer::coverSheets(const WktGeometry& geometry, const std::vector<int>& zones,
                                  const std::vector<std::string_view>& fields, TextBuffer& out) const {
    thread_local std::vector<sheets::Sheet> found;
    thread_local std::vector<sheets::Ring> rings;
    thread_local std::vector<double> xy;
    thread_local TextBuffer fault;
    const std::size_t wkt = field_ - 1;
    found.clear();
    fault.clear();
    if (geometry.base == WktBase::point) {
        found.push_back(sheets::sheetAt(geometry.vertices[0].x, geometry.vertices[0].y, zones[0], scale_));
    } else if (isPolygonal(geometry.base)) {
        for (std::size_t p = 0, firstPart = 0; p < geometry.polygonEnds.size() && fault.empty(); ++p) {
            const std::size_t endPart = geometry.polygonEnds[p];
            const std::size_t firstVertex = firstPart == 0 ? 0 : geometry.partEnds[firstPart - 1];
            polygonRings(geometry, firstPart, endPart, firstVertex, rings);
            const sheets::PolygonCut cut = sheets::cutPolygon(rings, scale_, format_.decimals);
            if (!appendNoCut(cut, firstPart, rings, fault)) {
                for (const sheets::CutPiece& piece : cut.pieces) found.push_back(piece.sheet);
            }
            firstPart = endPart;
        }
    } else {
        SheetCollector collector(found);
        for (std::size_t part = 0, begin = 0; part < geometry.partEnds.size(); ++part) {
            const std::size_t end = geometry.partEnds[part];
            xy.clear();
            for (std::size_t k = begin; k < end; ++k) {
                xy.push_back(geometry.vertices[k].x);
                xy.push_back(geometry.vertices[k].y);
            }
            sheets::coverLine(xy.data(), end - begin, zones[part], scale_, collector);
            begin = end;
        }
    }
    appendOtherFields(out, fields, wkt, format_.delimiter);
    if (!fault.empty()) {
        out.append(fault.view());
        return LineKind::failed;
    }
    std::sort(found.begin(), found.end(), beforeInIndex);
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (i != 0) out.append(' ');
        appendSheetId(out, found[i]);
    }
    return LineKind::answer;
}

// Each polygon's pieces in turn; a polygon of no area (or one the cut refuses)
// makes the record one failed row.
LineKind WktAnswerer::cutPolygons(const WktGeometry& geometry, const std::vector<std::string_view>& fields,
                                  TextBuffer& out) const {
    thread_local std::vector<sheets::Ring> rings;
    thread_local TextBuffer fault;
    const std::size_t wkt = field_ - 1;
    const std::size_t start = out.size();
    PolygonPieceWriter writer(format_, form_, lineEnd_, fields, wkt, out);
    std::size_t firstPart = 0;
    for (std::size_t p = 0; p < geometry.polygonEnds.size(); ++p) {
        const std::size_t endPart = geometry.polygonEnds[p];
        const std::size_t firstVertex = firstPart == 0 ? 0 : geometry.partEnds[firstPart - 1];
        polygonRings(geometry, firstPart, endPart, firstVertex, rings);
        const sheets::PolygonCut cut = sheets::cutPolygon(rings, scale_, format_.decimals);
        fault.clear();
        if (appendNoCut(cut, firstPart, rings, fault)) {
            out.truncate(start);
            appendOtherFields(out, fields, wkt, format_.delimiter);
            out.append(fault.view());
            return LineKind::failed;
        }
        writer.write(cut, p, &geometry.vertices[firstVertex]);
        firstPart = endPart;
    }
    return LineKind::rows;
}

void WktAnswerer::answerHeader(std::string_view line, TextBuffer& out) const { answerHeaderOf(line, {}, out); }

void WktAnswerer::answerHeaderOf(std::string_view line, std::string_view firstRecord, TextBuffer& out) const {
    bool polygons = false;
    if (rows_ == WktRows::pieces) {
        std::vector<std::string_view> fields;
        splitEveryField(firstRecord, format_.delimiter, fields);
        WktGeometry geometry;
        std::string error;
        if (fields.size() >= field_) {
            static_cast<void>(readGeometry(records::unquoted(fields[field_ - 1]), form_, geometry, error));
            polygons = isPolygonal(geometry.base);
        }
    }
    std::vector<std::string_view> names;
    splitEveryField(line, format_.delimiter, names);
    appendOtherFields(out, names, field_ - 1, format_.delimiter);
    const std::string_view columns = rows_ == WktRows::sheet       ? "sheet"
                                     : rows_ == WktRows::sheets    ? "sheets"
                                     : rows_ == WktRows::crossings ? "part vertex sheet_from sheet_to x y"
                                     : polygons                    ? "part sheet area"
                                                                   : "part sheet";
    for (const char c : columns) out.append(c == ' ' ? format_.delimiter : c);
    if (rows_ == WktRows::crossings || rows_ == WktRows::pieces) {
        out.append(format_.delimiter);
        out.append(form_ == GeometryForm::wkb ? "wkb" : "wkt");
    }
}

}  // namespace naroze::sheets_tool
