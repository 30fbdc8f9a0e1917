#pragma once

#include "batch/batch_system.h"
#include "batch/options.h"

namespace naroze::batch {

// Reads every input, answers each line, and returns the exit status: 0 when every
// record gave its point, 1 when any failed or the output could not be written,
// 2 when an input could not be read.
int runBatch(const Options& options, BatchSystem& system);

// The longest line that is read as a record; a longer one is one failed record.
inline constexpr std::size_t kMaxLineLength = std::size_t{1} << 20;

}  // namespace naroze::batch
