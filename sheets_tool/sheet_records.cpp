#include "sheets_tool/sheet_records.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "records/columns.h"
#include "records/fields.h"
#include "sheets/sheet_line.h"
#include "sheets/sheet_piece.h"
#include "sheets/sheet_walk.h"
#include "sheets_tool/line_records.h"

namespace naroze::sheets_tool {
namespace {

using records::LineKind;
using records::RecordFormat;
using records::TextBuffer;

void appendSheetId(TextBuffer& out, const sheets::Sheet& sheet) {
    out.commit(sheets::writeSheetId(sheet, out.room(sheets::kMaxIdLength)));
}

void appendOutside(TextBuffer& out, std::string_view point, double x, double y) {
    out.append("ERROR ");
    out.append(point);
    out.append(" outside the sheet index");
    out.append(sheets::outsideHint(x, y));
}

}  // namespace

std::optional<RecordFields> recordFields(std::string_view line, const RecordFormat& format, std::string_view* fields,
                                         std::size_t expected, bool wholeLine, TextBuffer& out) {
    RecordFields r;
    if (!format.columns.empty()) {
        thread_local records::PickedFields picked;
        if (!records::pickColumns(line, format.delimiter, format.columns, picked, out)) return std::nullopt;
        r.values = picked.values.data();
        r.count = picked.values.size();
        r.numbers = picked.numbers.data();
        r.echoed = picked.all.data();
        r.echoedCount = picked.all.size();
        return r;
    }
    r.count = records::splitFields(line, format.delimiter, fields, expected);
    if ((r.count & records::kQuoteFaults) != 0) {
        records::appendQuoteFault(out, r.count);
        return std::nullopt;
    }
    r.values = fields;
    if (r.count > expected && wholeLine) {
        thread_local std::vector<std::string_view> all;
        r.count = records::splitAllFields(line, format.delimiter, all);
        r.values = all.data();
    }
    r.echoed = r.values;
    r.echoedCount = r.count;
    return r;
}

void appendInDifferentZones(TextBuffer& out, int first, int second) {
    out.append(" in different zones (");
    records::appendDecimal(out, static_cast<std::uint64_t>(first));
    out.append(" and ");
    records::appendDecimal(out, static_cast<std::uint64_t>(second));
    out.append(")");
}

// The zone of segment AB, or the failure appended.
std::optional<int> segmentZone(const double* v, TextBuffer& out) {
    const std::optional<int> zoneA = sheets::zoneOf(v[0], v[1]);
    const std::optional<int> zoneB = sheets::zoneOf(v[2], v[3]);
    if (!zoneA) {
        appendOutside(out, "Point A", v[0], v[1]);
        return std::nullopt;
    }
    if (!zoneB) {
        appendOutside(out, "Point B", v[2], v[3]);
        return std::nullopt;
    }
    if (*zoneA != *zoneB) {
        out.append("ERROR A and B");
        appendInDifferentZones(out, *zoneA, *zoneB);
        return std::nullopt;
    }
    return zoneA;
}

// The zone of a line's vertices, or the failure appended, naming the vertex from
// 0, as the numbered crossings do.
std::optional<int> lineZone(const double* v, std::size_t vertices, TextBuffer& out) {
    std::optional<int> zone;
    for (std::size_t k = 0; k < vertices; ++k) {
        const std::optional<int> z = sheets::zoneOf(v[2 * k], v[2 * k + 1]);
        if (!z) {
            out.append("ERROR Vertex ");
            records::appendDecimal(out, k);
            out.append(" outside the sheet index");
            out.append(sheets::outsideHint(v[2 * k], v[2 * k + 1]));
            return std::nullopt;
        }
        if (zone && *z != *zone) {
            out.append("ERROR Vertices 0 and ");
            records::appendDecimal(out, k);
            appendInDifferentZones(out, *zone, *z);
            return std::nullopt;
        }
        zone = z;
    }
    return zone;
}

namespace {

// Writes a walk's sheets and crossings; numbered, each crossing after the vertex
// it lies at ("v2") or the first vertex of the segment it lies on ("s1").
class CrossingWriter final : public sheets::LineVisitor {
public:
    CrossingWriter(const RecordFormat& format, TextBuffer& out, bool numbered)
        : format_(format), out_(out), delimiter_(records::outputDelimiter(format)), numbered_(numbered) {}
    void sheet(const sheets::Sheet& sheet) override { appendSheetId(out_, sheet); }
    void segment(std::size_t first) override { segment_ = first; }
    void crossing(double x, double y) override { point('s', segment_, x, y); }
    void vertexCrossing(std::size_t vertex, double x, double y) override { point('v', vertex, x, y); }

private:
    void point(char mark, std::size_t vertex, double x, double y) {
        out_.append(delimiter_);
        if (numbered_) {
            out_.append(mark);
            records::appendDecimal(out_, vertex);
            out_.append(delimiter_);
        }
        records::appendPoint(out_, x, y, format_);
        out_.append(delimiter_);
    }

    const RecordFormat& format_;
    TextBuffer& out_;
    char delimiter_;
    bool numbered_;
    std::size_t segment_ = 0;
};

constexpr std::string_view kSegmentFields = "xA yA xB yB";

// The numbers of a record of exactly `count` fields, or the failure appended.
bool readNumbers(const RecordFields& r, std::size_t count, std::string_view names, const RecordFormat& format,
                 double* v, TextBuffer& out) {
    if (r.count != count) {
        records::appendFieldCountFault(out, r.count, count, names);
        return false;
    }
    return records::readNumberFields(r.values, count, format, v, out, r.numbers);
}

#if !defined(__EMSCRIPTEN__)  // the page is built for size: the whole line's reading answers the same
// A line longer than this is read a piece at a time where it can be.
constexpr std::size_t kPieceLength = std::size_t{64} << 10;

// Where a piece of a long line ends: at the first field separator from
// kPieceLength on (the separator is in neither piece), or at the line's end.
std::size_t pieceEnd(std::string_view line, char delimiter) {
    if (line.size() <= kPieceLength) return line.size();
    const std::size_t end =
        delimiter == 0 ? line.find_first_of(" \t", kPieceLength) : line.find(delimiter, kPieceLength);
    return end == std::string_view::npos ? line.size() : end;
}

// Whether the last of a piece's delimited fields is empty (blanks only).
bool endsInEmptyField(std::string_view piece, char delimiter) {
    const std::string_view blanks = delimiter == ' ' ? "\t" : delimiter == '\t' ? " " : " \t";
    const std::size_t last = piece.find_last_not_of(blanks);
    return last == std::string_view::npos || piece[last] == delimiter;
}

// The walk of a long line of numbers alone, read a piece of its text at a time
// into a run of vertices that begins with the last one of the run before: its
// fields and numbers are never all held. False, with nothing appended, for a line
// that would fail or that is not a line of three vertices or more: the whole
// line's reading answers it, and says why it fails.
bool answerLongLine(std::string_view line, const RecordFormat& format, sheets::Scale scale, bool numbered,
                    TextBuffer& out) {
    thread_local std::vector<std::string_view> fields;
    thread_local std::vector<double> run;
    const std::size_t start = out.size();
    auto fail = [&] {
        out.truncate(start);
        return false;
    };
    CrossingWriter writer(format, out, numbered);
    std::optional<sheets::LineWalk> walk;
    double first[2] = {0, 0};
    int zone = 0;
    std::size_t fieldCount = 0, firstVertex = 0, checked = 0;  // `checked`: vertices of the run in the zone
    run.clear();
    while (!line.empty()) {
        const std::size_t end = pieceEnd(line, format.delimiter);
        const std::string_view piece = line.substr(0, end);
        line.remove_prefix(end == line.size() ? end : end + 1);
        // A piece that ends in an empty field would lose it as a padded row does.
        if (!line.empty() && format.delimiter != 0 && endsInEmptyField(piece, format.delimiter)) return fail();
        // Every field of the piece, most often in one look.
        if (fields.empty()) fields.resize(kPieceLength / 4);
        std::size_t count = records::splitFields(piece, format.delimiter, fields.data(), fields.size() - 1);
        if (count > fields.size()) {
            fields.resize(count);
            count = records::splitFields(piece, format.delimiter, fields.data(), fields.size() - 1);
        }
        const std::size_t held = run.size();
        run.resize(held + count);
        if (!records::readNumberFields(fields.data(), count, format, run.data() + held, out)) return fail();
        fieldCount += count;
        const std::size_t vertices = run.size() / 2;
        for (; checked < vertices; ++checked) {
            const std::optional<int> z = sheets::zoneOf(run[2 * checked], run[2 * checked + 1]);
            if (!z || (walk && *z != zone)) return fail();
            if (!walk) {
                zone = *z;
                first[0] = run[0], first[1] = run[1];
                walk.emplace(zone, scale, writer);
            }
        }
        if (vertices == 0) continue;
        walk->walk(run.data(), vertices, firstVertex);
        // The run's last vertex and a number without its pair begin the next run.
        run.erase(run.begin(), run.end() - static_cast<std::ptrdiff_t>(2 + run.size() % 2));
        firstVertex += vertices - 1;
        checked = 1;
    }
    if (fieldCount % 2 != 0 || fieldCount < 6) return fail();
    walk->finish(first, run.data(), fieldCount / 2);
    return true;
}
#endif

}  // namespace

bool lineFieldCount(std::size_t count, TextBuffer& out) {
    if (count < 4) {
        records::appendFieldCountFault(out, count, 4, kSegmentFields);
        return false;
    }
    if (count % 2 != 0) {
        out.append("ERROR Odd number of fields: ");
        records::appendDecimal(out, count);
        out.append(" fields, pairs expected (x1 y1 x2 y2 ...)");
        return false;
    }
    return true;
}

LineKind FindAnswerer::answerLine(std::string_view line, TextBuffer& out) const {
    if (records::isCopiedLine(line, format_.delimiter)) {
        out.append(line);
        return LineKind::copied;
    }
    std::string_view fields[3];
    double v[2];
    const std::optional<RecordFields> r = recordFields(line, format_, fields, 2, false, out);
    if (!r || !readNumbers(*r, 2, "X Y", format_, v, out)) return LineKind::failed;
    const std::optional<int> zone = sheets::zoneOf(v[0], v[1]);
    if (!zone) {
        appendOutside(out, "Point", v[0], v[1]);
        return LineKind::failed;
    }
    if (format_.echo) records::appendEchoedFields(out, line, r->echoed, r->echoedCount, format_);
    appendSheetId(out, sheets::sheetAt(v[0], v[1], *zone, scale_));
    return LineKind::answer;
}

void FindAnswerer::answerHeader(std::string_view line, TextBuffer& out) const {
    records::appendHeader(out, line, "sheet", format_);
}

LineKind CrossAnswerer::answerLine(std::string_view line, TextBuffer& out) const {
    if (records::isCopiedLine(line, format_.delimiter)) {
        out.append(line);
        return LineKind::copied;
    }
#if !defined(__EMSCRIPTEN__)
    // A long line of the numbers alone, without quotes: a piece at a time.
    if (line.size() > kPieceLength && format_.columns.empty() && !format_.echo &&
        line.find('"') == std::string_view::npos && answerLongLine(line, format_, scale_, vertexNumbers_, out)) {
        return LineKind::answer;
    }
#endif
    std::string_view fields[5];
    const std::optional<RecordFields> r = recordFields(line, format_, fields, 4, true, out);
    if (!r) return LineKind::failed;
    CrossingWriter writer(format_, out, vertexNumbers_);
    if (r->count == 4 && !vertexNumbers_) {
        double v[4];
        if (!records::readNumberFields(r->values, 4, format_, v, out, r->numbers)) return LineKind::failed;
        const std::optional<int> zone = segmentZone(v, out);
        if (!zone) return LineKind::failed;
        if (format_.echo) records::appendEchoedFields(out, line, r->echoed, r->echoedCount, format_);
        sheets::walkSegment(v[0], v[1], v[2], v[3], *zone, scale_, writer);
        return LineKind::answer;
    }
    if (!lineFieldCount(r->count, out)) return LineKind::failed;
    // A line's numbers are kept per thread, grown once for the longest line so
    // far; a segment's failures keep naming A and B.
    thread_local std::vector<double> v;
    v.resize(r->count);
    if (!records::readNumberFields(r->values, r->count, format_, v.data(), out, r->numbers)) return LineKind::failed;
    const std::size_t vertices = r->count / 2;
    const std::optional<int> zone = vertices == 2 ? segmentZone(v.data(), out) : lineZone(v.data(), vertices, out);
    if (!zone) return LineKind::failed;
    if (format_.echo) records::appendEchoedFields(out, line, r->echoed, r->echoedCount, format_);
    sheets::walkLine(v.data(), vertices, *zone, scale_, writer);
    return LineKind::answer;
}

void CrossAnswerer::answerHeader(std::string_view line, TextBuffer& out) const {
    // A record echoes all its numbers, a line's as a segment's: so does the header.
    records::appendHeader(out, line, "sheets", format_);
}

LineKind PieceAnswerer::answerLine(std::string_view line, TextBuffer& out) const {
    if (records::isCopiedLine(line, format_.delimiter)) {
        out.append(line);
        return LineKind::copied;
    }
    std::string_view fields[5];
    double v[4];
    const std::optional<RecordFields> r = recordFields(line, format_, fields, 4, false, out);
    if (!r) return LineKind::failed;
    if (r->count > 4) {
        records::appendFieldCountFault(out, r->count, 4, kSegmentFields);
        out.append(": cross --sheet takes one segment a record");
        return LineKind::failed;
    }
    if (!readNumbers(*r, 4, kSegmentFields, format_, v, out)) return LineKind::failed;
    const std::optional<int> zone = segmentZone(v, out);
    if (!zone) return LineKind::failed;
    if (*zone != sheet_.zone) {
        out.append("ERROR A and B in zone ");
        records::appendDecimal(out, static_cast<std::uint64_t>(*zone));
        out.append(", the sheet in zone ");
        records::appendDecimal(out, static_cast<std::uint64_t>(sheet_.zone));
        return LineKind::failed;
    }
    if (format_.echo) records::appendEchoedFields(out, line, r->echoed, r->echoedCount, format_);
    const std::optional<sheets::Piece> piece = sheets::pieceOnSheet(v[0], v[1], v[2], v[3], sheet_);
    if (!piece) {
        out.append("OUTSIDE");
        return LineKind::answer;
    }
    const char delimiter = records::outputDelimiter(format_);
    const double coordinates[4] = {piece->xFrom, piece->yFrom, piece->xTo, piece->yTo};
    for (std::size_t i = 0; i < 4; ++i) {
        if (i != 0) out.append(delimiter);
        records::appendCoordinate(out, coordinates[i], format_);
    }
    return LineKind::answer;
}

void PieceAnswerer::answerHeader(std::string_view line, TextBuffer& out) const {
    records::appendHeader(out, line, "xFrom yFrom xTo yTo", format_);
}

}  // namespace naroze::sheets_tool
