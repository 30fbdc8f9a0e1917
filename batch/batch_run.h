#pragma once

#include "batch/options.h"
#include "records/record_system.h"

namespace naroze::batch {

// Reads every input, answers each record with its corner, and returns the exit
// status: 0 when every record gave its point, 1 when any failed or the output
// could not be written, 2 when an input could not be read.
int runBatch(const Options& options, records::RecordSystem& system);

}  // namespace naroze::batch
