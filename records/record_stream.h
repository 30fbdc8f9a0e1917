#pragma once

#include <cstddef>
#include <string_view>

#include "records/record_format.h"
#include "records/record_options.h"
#include "records/record_system.h"

namespace naroze::records {

// Reads every input, answers each line through `answerer`, and returns the exit
// status: 0 when every record gave its answer, 1 when any failed or the output
// could not be written, 2 when an input could not be read. Messages begin with
// the program's name.
int runRecords(const RecordOptions& options, std::string_view program, const LineAnswerer& answerer,
               RecordSystem& system);

// The longest line that is read as a record; a longer one is one failed record.
inline constexpr std::size_t kMaxLineLength = std::size_t{1} << 20;

}  // namespace naroze::records
