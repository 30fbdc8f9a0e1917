/*
 * Turns one text record into one answer appended to an output buffer: the id of the sheet under a
 * point, the sheets and crossings along a line, or the part of a segment on a given sheet. A
 * record read whole goes through recordFields and the number reader, then a zone check, and last
 * to the sheet geometry. Its fields are echoed after those checks, so a failure there leaves no
 * half-written answer before the ERROR text. Some split fields live in per-thread buffers, so a
 * result of recordFields must be used up before the next call on the same thread.
 */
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
#include "sheets_tool/crossing_writer.h"
#include "sheets_tool/line_pieces.h"
#include "sheets_tool/line_records.h"

namespace naroze::sheets_tool {
namespace {

using records::LineKind;
using records::RecordFormat;
using records::TextBuffer;

void appendOutside(TextBuffer& out, std::string_view point, double x, double y) {
    out.append("ERROR ");
    out.append(point);
    out.append(" outside the sheet index");
    out.append(sheets::outsideHint(x, y));
}

}  // namespace

// The views returned point into the caller's array or into per-thread storage, so nothing here is
// owned by the result. The caller's array needs one slot more than `expected`: the callers pass 3
// for 2 and 5 for 4, which lets a surplus field be noticed.
std::optional<RecordFields> recordFields(std::string_view line, const RecordFormat& format, std::string_view* fields,
                                         std::size_t expected, bool wholeLine, TextBuffer& out) {
    RecordFields r;
    if (!format.columns.empty()) {
        // Outlives the call because r keeps bare pointers into it; a plain local would leave them
        // dangling.
        thread_local records::PickedFields picked;
        if (!records::pickColumns(line, format.delimiter, format.columns, picked, out)) return std::nullopt;
        r.values = picked.values.data();
        r.count = picked.values.size();
        r.numbers = picked.numbers.data();
        // With picked columns the two lists differ: values holds the chosen columns, echoed the
        // fields to repeat in the output.
        r.echoed = picked.all.data();
        r.echoedCount = picked.all.size();
        return r;
    }
    r.count = records::splitFields(line, format.delimiter, fields, expected);
    // The fault bits share the word with the count, so they must be tested before the count is
    // compared with anything.
    if ((r.count & records::kQuoteFaults) != 0) {
        records::appendQuoteFault(out, r.count);
        return std::nullopt;
    }
    r.values = fields;
    // The caller's array is too short for a longer line, so the line is split again into a vector
    // that grows. Six numbers with 4 expected take this way and come back with a count of 6.
    // Without wholeLine the surplus count is left as it is, and the callers refuse it before they
    // use the fields.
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
    // Both zones are looked up first, but A is tested first: when both points lie outside, the
    // message names A alone.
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

// `zone` is the zone of the vertices before k and is empty for vertex 0, which is then tested for
// lying in the index and nothing more. The message can name vertex 0 as the other one because
// lineZone stops at the first difference, so all vertices before k share its zone.
std::optional<int> vertexZone(double x, double y, std::size_t k, std::optional<int> zone, TextBuffer& out) {
    const std::optional<int> z = sheets::zoneOf(x, y);
    if (!z) {
        out.append("ERROR Vertex ");
        records::appendDecimal(out, k);
        out.append(" outside the sheet index");
        out.append(sheets::outsideHint(x, y));
        return std::nullopt;
    }
    if (zone && *z != *zone) {
        out.append("ERROR Vertices 0 and ");
        records::appendDecimal(out, k);
        appendInDifferentZones(out, *zone, *z);
        return std::nullopt;
    }
    return z;
}

// The zone of a line's vertices, or the failure appended, naming the vertex from
// 0, as the numbered crossings do.
std::optional<int> lineZone(const double* v, std::size_t vertices, TextBuffer& out) {
    // Stays empty when there are no vertices, and then no message is appended; the caller here has
    // passed lineFieldCount, so it brings at least two.
    std::optional<int> zone;
    for (std::size_t k = 0; k < vertices; ++k) {
        const std::optional<int> z = sheets::zoneOf(v[2 * k], v[2 * k + 1]);
        // The failing vertex is looked up again in vertexZone, which writes the message. For zones
        // 5, 5, 6 the loop stops at k = 2 with "ERROR Vertices 0 and 2 in different zones (5 and
        // 6)".
        if (!z || (zone && *z != *zone)) return vertexZone(v[2 * k], v[2 * k + 1], k, zone, out);
        zone = z;
    }
    return zone;
}

namespace {

constexpr std::string_view kSegmentFields = "xA yA xB yB";

#if !defined(__EMSCRIPTEN__)
// A line longer than this is read a piece at a time where it can be.
constexpr std::size_t kLongLine = std::size_t{64} << 10;
#endif

// The numbers of a record of exactly `count` fields, or the failure appended.
bool readNumbers(const RecordFields& r, std::size_t count, std::string_view names, const RecordFormat& format,
                 double* v, TextBuffer& out) {
    // Must come before the reading below, which takes `count` entries from r.values and fills as
    // many in v.
    if (r.count != count) {
        records::appendFieldCountFault(out, r.count, count, names);
        return false;
    }
    return records::readNumberFields(r.values, count, format, v, out, r.numbers);
}


}  // namespace

// Three fields are reported as too few rather than as odd, since the minimum is tested first; 5
// fail as odd, and 6 pass as three vertices.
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
    // The order matters: r is dereferenced only once it is known to hold fields.
    if (!r || !readNumbers(*r, 2, "X Y", format_, v, out)) return LineKind::failed;
    const std::optional<int> zone = sheets::zoneOf(v[0], v[1]);
    if (!zone) {
        appendOutside(out, "Point", v[0], v[1]);
        return LineKind::failed;
    }
    // Comes after the last check that can fail, since what is appended here is not taken back.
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
#if !defined(__EMSCRIPTEN__)  // the page is built for size: the whole line's reading answers the same
    // A long line of the numbers alone, held whole, is read a piece at a time too:
    // its fields and numbers are never all held.
    if (line.size() > kLongLine) {
        // When linePieces gives nothing, the line falls through to the whole reading below.
        if (const auto pieces = linePieces(line, format_, scale_, vertexNumbers_, out)) return pieces->end(line);
    }
#endif
    std::string_view fields[5];
    const std::optional<RecordFields> r = recordFields(line, format_, fields, 4, true, out);
    if (!r) return LineKind::failed;
    CrossingWriter writer(format_, out, vertexNumbers_);
    // The plain segment needs no heap storage and no vertex count. With vertex numbers even four
    // fields go the longer way, through walkLine.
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
    // Two vertices get this far only when vertex numbers are asked for, as the branch above has
    // taken the other segments.
    const std::optional<int> zone = vertices == 2 ? segmentZone(v.data(), out) : lineZone(v.data(), vertices, out);
    if (!zone) return LineKind::failed;
    if (format_.echo) records::appendEchoedFields(out, line, r->echoed, r->echoedCount, format_);
    // The walk is given a single zone for the whole line, which is why lineZone refuses a line
    // whose vertices differ in zone.
    sheets::walkLine(v.data(), vertices, *zone, scale_, writer);
    return LineKind::answer;
}

#if !defined(__EMSCRIPTEN__)  // the page is built for size: the whole line's reading answers the same
// Uses the same linePieces as the long-line branch of answerLine, here with the head of a record
// instead of the whole of it.
std::unique_ptr<records::RecordPieces> CrossAnswerer::recordPieces(std::string_view head, TextBuffer& out) const {
    return linePieces(head, format_, scale_, vertexNumbers_, out);
}
#endif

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
    // Tested ahead of readNumbers, which would report the same count without the hint about one
    // segment a record. Too few fields are left to readNumbers.
    if (r->count > 4) {
        records::appendFieldCountFault(out, r->count, 4, kSegmentFields);
        out.append(": cross --sheet takes one segment a record");
        return LineKind::failed;
    }
    if (!readNumbers(*r, 4, kSegmentFields, format_, v, out)) return LineKind::failed;
    const std::optional<int> zone = segmentZone(v, out);
    if (!zone) return LineKind::failed;
    // Another zone than the sheet's is a failure, not a miss, and has to be ruled out before the
    // piece is computed from bare coordinates.
    if (*zone != sheet_.zone) {
        out.append("ERROR A and B in zone ");
        records::appendDecimal(out, static_cast<std::uint64_t>(*zone));
        out.append(", the sheet in zone ");
        records::appendDecimal(out, static_cast<std::uint64_t>(sheet_.zone));
        return LineKind::failed;
    }
    if (format_.echo) records::appendEchoedFields(out, line, r->echoed, r->echoedCount, format_);
    const std::optional<sheets::Piece> piece = sheets::pieceOnSheet(v[0], v[1], v[2], v[3], sheet_);
    // A segment that misses the sheet is a valid result: it counts as an answer and does not make
    // the record fail.
    if (!piece) {
        out.append("OUTSIDE");
        return LineKind::answer;
    }
    const char delimiter = records::outputDelimiter(format_);
    // Keep this order in step with the column names in answerHeader below.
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
