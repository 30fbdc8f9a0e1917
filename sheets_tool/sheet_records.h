#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "records/record_format.h"
#include "sheets/sheet_index.h"

namespace naroze::sheets_tool {

// find: records X Y, answered with the id of the sheet that holds the point.
class FindAnswerer final : public records::LineAnswerer {
public:
    FindAnswerer(const records::RecordFormat& format, sheets::Scale scale) : format_(format), scale_(scale) {}
    records::LineKind answerLine(std::string_view line, records::TextBuffer& out) const override;
    void answerHeader(std::string_view line, records::TextBuffer& out) const override;

private:
    const records::RecordFormat& format_;
    sheets::Scale scale_;
};

// The longest record of cross --scale: a line of some 1,700,000 vertices in 17
// digits, answered whole. Every other record keeps the common limit.
inline constexpr std::size_t kMaxLineRecordLength = std::size_t{64} << 20;

// cross --scale: records xA yA xB yB, or x1 y1 ... xn yn of a line through n
// vertices, answered with the sheets it runs through and the crossing points
// between them; with vertex numbers, each crossing after where it lies along
// the line (for the programs that build on the walk, such as the QGIS plugin).
class CrossAnswerer final : public records::LineAnswerer {
public:
    CrossAnswerer(const records::RecordFormat& format, sheets::Scale scale, bool vertexNumbers = false)
        : format_(format), scale_(scale), vertexNumbers_(vertexNumbers) {}
    records::LineKind answerLine(std::string_view line, records::TextBuffer& out) const override;
    void answerHeader(std::string_view line, records::TextBuffer& out) const override;
    std::size_t maxLineLength() const override { return kMaxLineRecordLength; }
#if !defined(__EMSCRIPTEN__)
    std::unique_ptr<records::RecordPieces> recordPieces(std::string_view head, records::TextBuffer& out) const override;
#endif

private:
    const records::RecordFormat& format_;
    sheets::Scale scale_;
    bool vertexNumbers_;
};

// cross --sheet: records xA yA xB yB, answered with the part of AB on the sheet.
class PieceAnswerer final : public records::LineAnswerer {
public:
    PieceAnswerer(const records::RecordFormat& format, const sheets::Sheet& sheet) : format_(format), sheet_(sheet) {}
    records::LineKind answerLine(std::string_view line, records::TextBuffer& out) const override;
    void answerHeader(std::string_view line, records::TextBuffer& out) const override;

private:
    const records::RecordFormat& format_;
    sheets::Sheet sheet_;
};

}  // namespace naroze::sheets_tool
