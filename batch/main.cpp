/*
 * Parses the command line and then either ends early, with 2 for a usage error and 0 after help or
 * version, or hands the options to runBatch.
 */
#include <string_view>
#include <vector>

#include "batch/batch_run.h"
#include "batch/options.h"
#include "extended/floating_point_mode.h"
#include "records/program_text.h"

int main(int argc, char** argv) {
    naroze::setFloatingPointMode();
    naroze::records::RecordSystem& system = naroze::records::systemRecords();
    // argc may be 0, and then there is no program name to skip. The views point into argv and copy
    // no text.
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    naroze::batch::UsageError error;
    const std::optional<naroze::batch::Options> options = naroze::batch::parseOptions(arguments, error);
    if (!options) {
        naroze::records::writeUsageError(system, "naroze-batch", error.message);
        return 2;
    }
    if (options->help) {
        naroze::records::writeProgramText(system, "naroze-batch", naroze::batch::helpText(), false);
        return 0;
    }
    // Help is tested first, so when both are set only the help is written.
    if (options->version) {
        naroze::records::writeProgramText(system, "naroze-batch", "naroze-batch " NAROZE_VERSION "\n", false);
        return 0;
    }
    return naroze::batch::runBatch(*options, system);
}
