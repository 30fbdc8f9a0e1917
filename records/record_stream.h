#pragma once

#include <cstddef>
#include <string_view>

#include "records/record_format.h"
#include "records/record_options.h"
#include "records/record_system.h"

namespace naroze::records {

// Reads every input, answers each line through `answerer` (a line longer than
// its maxLineLength() is one failed record), and returns the exit status: 0 when
// every record gave its answer, 1 when any failed or the output could not be
// written, 2 when an input could not be read. Messages begin with the program's
// name.
int runRecords(const RecordOptions& options, std::string_view program, const LineAnswerer& answerer,
               RecordSystem& system);

}  // namespace naroze::records
