#pragma once

#include <string_view>

#include "records/record_format.h"
#include "sheets/sheet_index.h"

namespace naroze::sheets_tool {

// cover --scale with records: a ring x1 y1 ... xn yn (its last vertex its
// first) or a line of vertices, answered with the ids of its sheets in the
// index's order, a ring's every sheet it has area on, a line's those it runs through.
class CoverAnswerer final : public records::LineAnswerer {
public:
    CoverAnswerer(const records::RecordFormat& format, sheets::Scale scale) : format_(format), scale_(scale) {}
    records::LineKind answerLine(std::string_view line, records::TextBuffer& out) const override;
    void answerHeader(std::string_view line, records::TextBuffer& out) const override;

private:
    const records::RecordFormat& format_;
    sheets::Scale scale_;
};

}  // namespace naroze::sheets_tool
