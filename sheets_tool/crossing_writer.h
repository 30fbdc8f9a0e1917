/*
 * Turns the calls of a sheet walk into one answer row, with sheet ids and crossing points
 * alternating in the output buffer. Separators come only from the crossings, so a walk that stays
 * on one sheet leaves a bare id. The walk must announce a segment before the crossings inside it,
 * as their number is the last one announced.
 */
#pragma once

#include <cstddef>

#include "records/fields.h"
#include "records/record_format.h"
#include "sheets/sheet_index.h"
#include "sheets/sheet_line.h"

namespace naroze::sheets_tool {

inline void appendSheetId(records::TextBuffer& out, const sheets::Sheet& sheet) {
    out.commit(sheets::writeSheetId(sheet, out.room(sheets::kMaxIdLength)));
}

// Writes a walk's sheets and crossings; numbered, each crossing after the vertex
// it lies at ("v2") or the first vertex of the segment it lies on ("s1").
class CrossingWriter final : public sheets::LineVisitor {
public:
    CrossingWriter(const records::RecordFormat& format, records::TextBuffer& out, bool numbered)
        : format_(format), out_(out), delimiter_(records::outputDelimiter(format)), numbered_(numbered) {}
    void sheet(const sheets::Sheet& sheet) override { appendSheetId(out_, sheet); }
    void segment(std::size_t first) override { segment_ = first; }
    void crossing(double x, double y) override { point('s', segment_, x, y); }
    void vertexCrossing(std::size_t vertex, double x, double y) override { point('v', vertex, x, y); }

private:
    void point(char mark, std::size_t vertex, double x, double y) {
        // The point brings the separators on both sides of it, since ids bring none: with ';' a
        // numbered crossing at vertex 2 gives ID1;v2;x;y;ID2.
        out_.append(delimiter_);
        if (numbered_) {
            out_.append(mark);
            records::appendDecimal(out_, vertex);
            out_.append(delimiter_);
        }
        records::appendPoint(out_, x, y, format_);
        out_.append(delimiter_);
    }

    // Held by reference: both must outlive the writer.
    const records::RecordFormat& format_;
    records::TextBuffer& out_;
    char delimiter_;
    bool numbered_;
    std::size_t segment_ = 0;
};

}  // namespace naroze::sheets_tool
