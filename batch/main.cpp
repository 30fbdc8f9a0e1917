#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_run.h"
#include "batch/options.h"
#include "extended/floating_point_mode.h"

namespace {

// Texts of the program's own, with the system's line ends.
void writeText(naroze::batch::BatchSystem& system, std::string_view text, bool toError) {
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
        system.writeError("naroze-batch: cannot write the output\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    naroze::setFloatingPointMode();
    naroze::batch::BatchSystem& system = naroze::batch::systemBatch();
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    naroze::batch::UsageError error;
    const std::optional<naroze::batch::Options> options = naroze::batch::parseOptions(arguments, error);
    if (!options) {
        writeText(system, "naroze-batch: " + error.message + "\nTry 'naroze-batch --help' for more information.\n",
                  true);
        return 2;
    }
    if (options->help) {
        writeText(system, naroze::batch::helpText(), false);
        return 0;
    }
    if (options->version) {
        writeText(system, "naroze-batch " NAROZE_VERSION "\n", false);
        return 0;
    }
    return naroze::batch::runBatch(*options, system);
}
