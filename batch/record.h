#pragma once

#include <string_view>

#include "batch/options.h"
#include "batch/text_buffer.h"

namespace naroze::batch {

enum class LineKind {
    copied,  // a blank or comment line, written as it is
    point,   // a record that gave its point
    failed,  // a record that gave "ERROR " and the cause
};

// Appends the answer to one input line (without its line end) to `out`: the
// line itself, the found point, or the failure. The point is computed and
// written exactly as the dialogue does.
LineKind answerLine(std::string_view line, const RecordFormat& format, TextBuffer& out);

// Appends a header line with the names of the result columns added.
void answerHeader(std::string_view line, const RecordFormat& format, TextBuffer& out);

}  // namespace naroze::batch
