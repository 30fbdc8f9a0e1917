#pragma once

#include <string_view>

#include "batch/options.h"
#include "records/record_format.h"
#include "records/text_buffer.h"

namespace naroze::batch {

using records::LineKind;
using records::TextBuffer;

// Appends the answer to one input line (without its line end) to `out`: the
// line itself, the found point, or the failure. The point is computed and
// written exactly as the dialogue does.
LineKind answerLine(std::string_view line, const RecordFormat& format, TextBuffer& out);

// The same for a format of its fields in order, and one of chosen columns: a
// run of many records takes the one its format needs, once.
LineKind answerOwnFields(std::string_view line, const RecordFormat& format, TextBuffer& out);
LineKind answerChosenColumns(std::string_view line, const RecordFormat& format, TextBuffer& out);

// Appends the header line of the output: the input's names with --echo, then
// the result columns x and y.
void answerHeader(std::string_view line, const RecordFormat& format, TextBuffer& out);

}  // namespace naroze::batch
