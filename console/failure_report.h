#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/io_failure.h"
#include "extended/float_trap.h"

namespace naroze {

// A failure as its report names it.
struct FailureDescription {
    std::string_view className;
    std::string message;
    std::uintptr_t location;
};

// A system code is named by the table of texts only where the system's codes mean
// what those texts say.
FailureDescription describeFailure(const IoFailure& failure, bool systemCodesMatchReportTexts);
FailureDescription describeFailure(const FloatTrap& failure);
FailureDescription describeFailure(const OutOfMemoryFailure& failure);

// The message of an I/O result code.
std::string ioErrorMessage(int code);

// The text of the report on standard error, its final empty line included.
std::string failureReportText(const FailureDescription& failure, std::string_view moduleName,
                              std::uintptr_t imageBase);

// Hands over the collected output, then writes the report to standard error.
void reportFailure(Console& console, ConsoleHandles& handles, const FailureDescription& failure);

}  // namespace naroze
