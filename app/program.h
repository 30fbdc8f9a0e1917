#pragma once

#include "console/console_handles.h"

namespace naroze {

// Runs the dialogue on the given handles and reports a failure, if any, on
// standard error. Returns the exit status: 0 after a complete dialogue, 1 after
// a failure.
int runProgram(ConsoleHandles& handles);

}  // namespace naroze
