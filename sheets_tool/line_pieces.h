#pragma once

#include <memory>
#include <string_view>

#include "records/record_format.h"
#include "sheets/sheet_index.h"

namespace naroze::sheets_tool {

// A long record of cross --scale read a piece at a time: its fields, numbers and
// walk as the whole line's reading gives them, and its failure, the same one, in
// its answer's place at its end. Null for a record to be read whole: one with
// chosen columns or echoed fields, a blank or comment line, or one whose first
// bytes (`head`) hold few whole fields, as a segment's do.
std::unique_ptr<records::RecordPieces> linePieces(std::string_view head, const records::RecordFormat& format,
                                                  sheets::Scale scale, bool numbered, records::TextBuffer& out);

}  // namespace naroze::sheets_tool
