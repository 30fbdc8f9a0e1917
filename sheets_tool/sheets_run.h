#pragma once

#include "records/record_system.h"
#include "sheets_tool/sheet_options.h"

namespace naroze::sheets_tool {

// Runs the command and returns the exit status: 0 when every id or record gave
// its answer, 1 when any failed or the output could not be written, 2 for a
// usage error found in the arguments' values or an input that cannot be read.
int runSheets(const SheetOptions& options, records::RecordSystem& system);

// The commands one by one, for a caller that offers only some of them.
int runFrame(const SheetOptions& options, records::RecordSystem& system);
int runCover(const SheetOptions& options, records::RecordSystem& system);
int runCoverRecords(const SheetOptions& options, records::RecordSystem& system);
int runRecordCommand(const SheetOptions& options, records::RecordSystem& system);  // find and cross
int runWktCommand(const SheetOptions& options, records::RecordSystem& system);     // the same with --wkt

}  // namespace naroze::sheets_tool
