#pragma once

#include <string_view>

#include "records/record_system.h"

namespace naroze::records {

// A text of the program's own (help, version, usage error), with the system's
// line ends, to standard output or standard error.
void writeProgramText(RecordSystem& system, std::string_view program, std::string_view text, bool toError);

// A usage error: the message and where to find help, on standard error.
void writeUsageError(RecordSystem& system, std::string_view program, std::string_view message);

}  // namespace naroze::records
