#include "sheets_tool/sheet_records.h"

#include <optional>

#include "records/fields.h"
#include "sheets/sheet_piece.h"
#include "sheets/sheet_walk.h"

namespace naroze::sheets_tool {
namespace {

using records::LineKind;
using records::RecordFormat;
using records::TextBuffer;

void appendSheetId(TextBuffer& out, const sheets::Sheet& sheet) {
    out.commit(sheets::writeSheetId(sheet, out.room(sheets::kMaxIdLength)));
}

// Reads the record's `count` number fields; false with the failure appended.
bool readRecord(std::string_view line, const RecordFormat& format, std::size_t count, std::string_view names,
                std::string_view* fields, double* values, TextBuffer& out) {
    const std::size_t found = records::splitFields(line, format.delimiter, fields, count);
    if (found != count) {
        records::appendFieldCountFault(out, found, count, names);
        return false;
    }
    return records::readNumberFields(fields, count, format, values, out);
}

// The zone of segment AB, or the failure appended.
std::optional<int> segmentZone(const double* v, TextBuffer& out) {
    const std::optional<int> zoneA = sheets::zoneOf(v[0], v[1]);
    const std::optional<int> zoneB = sheets::zoneOf(v[2], v[3]);
    if (!zoneA || !zoneB) {
        out.append(!zoneA ? "ERROR Point A outside the sheet index" : "ERROR Point B outside the sheet index");
        return std::nullopt;
    }
    if (*zoneA != *zoneB) {
        out.append("ERROR A and B in different zones (");
        records::appendDecimal(out, static_cast<std::uint64_t>(*zoneA));
        out.append(" and ");
        records::appendDecimal(out, static_cast<std::uint64_t>(*zoneB));
        out.append(")");
        return std::nullopt;
    }
    return zoneA;
}

class CrossingWriter final : public sheets::WalkVisitor {
public:
    CrossingWriter(const RecordFormat& format, TextBuffer& out)
        : format_(format), out_(out), delimiter_(records::outputDelimiter(format)) {}
    void sheet(const sheets::Sheet& sheet) override { appendSheetId(out_, sheet); }
    void crossing(double x, double y) override {
        out_.append(delimiter_);
        records::appendPoint(out_, x, y, format_);
        out_.append(delimiter_);
    }

private:
    const RecordFormat& format_;
    TextBuffer& out_;
    char delimiter_;
};

constexpr std::string_view kSegmentFields = "xA yA xB yB";

// A record xA yA xB yB read, with the zone of the segment; nothing with the
// failure appended.
std::optional<int> readSegment(std::string_view line, const RecordFormat& format, std::string_view* fields,
                               double* v, TextBuffer& out) {
    if (!readRecord(line, format, 4, kSegmentFields, fields, v, out)) return std::nullopt;
    return segmentZone(v, out);
}

}  // namespace

LineKind FindAnswerer::answerLine(std::string_view line, TextBuffer& out) const {
    if (records::isCopiedLine(line, format_.delimiter)) {
        out.append(line);
        return LineKind::copied;
    }
    std::string_view fields[3];
    double v[2];
    if (!readRecord(line, format_, 2, "X Y", fields, v, out)) return LineKind::failed;
    const std::optional<int> zone = sheets::zoneOf(v[0], v[1]);
    if (!zone) {
        out.append("ERROR Point outside the sheet index");
        return LineKind::failed;
    }
    if (format_.echo) records::appendEchoedFields(out, fields, 2, format_);
    appendSheetId(out, sheets::sheetAt(v[0], v[1], *zone, scale_));
    return LineKind::answer;
}

void FindAnswerer::answerHeader(std::string_view line, TextBuffer& out) const {
    records::appendHeader(out, line, 2, "sheet", format_);
}

LineKind CrossAnswerer::answerLine(std::string_view line, TextBuffer& out) const {
    if (records::isCopiedLine(line, format_.delimiter)) {
        out.append(line);
        return LineKind::copied;
    }
    std::string_view fields[5];
    double v[4];
    const std::optional<int> zone = readSegment(line, format_, fields, v, out);
    if (!zone) return LineKind::failed;
    if (format_.echo) records::appendEchoedFields(out, fields, 4, format_);
    CrossingWriter writer(format_, out);
    sheets::walkSegment(v[0], v[1], v[2], v[3], *zone, scale_, writer);
    return LineKind::answer;
}

void CrossAnswerer::answerHeader(std::string_view line, TextBuffer& out) const {
    records::appendHeader(out, line, 4, "sheets", format_);
}

LineKind PieceAnswerer::answerLine(std::string_view line, TextBuffer& out) const {
    if (records::isCopiedLine(line, format_.delimiter)) {
        out.append(line);
        return LineKind::copied;
    }
    std::string_view fields[5];
    double v[4];
    const std::optional<int> zone = readSegment(line, format_, fields, v, out);
    if (!zone) return LineKind::failed;
    if (*zone != sheet_.zone) {
        out.append("ERROR A and B in zone ");
        records::appendDecimal(out, static_cast<std::uint64_t>(*zone));
        out.append(", the sheet in zone ");
        records::appendDecimal(out, static_cast<std::uint64_t>(sheet_.zone));
        return LineKind::failed;
    }
    if (format_.echo) records::appendEchoedFields(out, fields, 4, format_);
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
    records::appendHeader(out, line, 4, "xFrom yFrom xTo yTo", format_);
}

}  // namespace naroze::sheets_tool
