/*
 * Writes a program's own messages through the RecordSystem, turning each '\n' into the system's
 * line end on the way to standard output or standard error.
 */
#include "records/program_text.h"

#include <string>

namespace naroze::records {

void writeProgramText(RecordSystem& system, std::string_view program, std::string_view text, bool toError) {
    std::string withLineEnds;
    for (char c : text) {
        if (c == '\n') {
            withLineEnds += system.lineEnd();
        } else {
            withLineEnds += c;
        }
    }
    if (toError) {
        system.writeError(withLineEnds);
    } else if (system.writeOutput(withLineEnds.data(), withLineEnds.size()) != 0) {
        system.writeError(std::string(program) + ": cannot write the output\n");
    }
}

void writeUsageError(RecordSystem& system, std::string_view program, std::string_view message) {
    const std::string name(program);
    // The message comes without a line end of its own, as one is added here before the hint.
    writeProgramText(system, program, name + ": " + std::string(message) + "\nTry '" + name + " --help' for more information.\n",
                     true);
}

}  // namespace naroze::records
