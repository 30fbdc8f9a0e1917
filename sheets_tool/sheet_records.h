#pragma once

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

// cross --scale: records xA yA xB yB, answered with the sheets AB runs through
// and the crossing points between them.
class CrossAnswerer final : public records::LineAnswerer {
public:
    CrossAnswerer(const records::RecordFormat& format, sheets::Scale scale) : format_(format), scale_(scale) {}
    records::LineKind answerLine(std::string_view line, records::TextBuffer& out) const override;
    void answerHeader(std::string_view line, records::TextBuffer& out) const override;

private:
    const records::RecordFormat& format_;
    sheets::Scale scale_;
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
