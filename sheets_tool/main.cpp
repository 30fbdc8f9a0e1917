/*
 * Runs the program: parses the arguments, answers a usage error, help or version at once, and
 * otherwise hands the options to runSheets, whose result is the exit status.
 */
#include <string_view>
#include <vector>

#include "extended/floating_point_mode.h"
#include "records/program_text.h"
#include "sheets_tool/sheet_options.h"
#include "sheets_tool/sheets_run.h"

int main(int argc, char** argv) {
    naroze::setFloatingPointMode();
    naroze::records::RecordSystem& system = naroze::records::systemRecords();
    // With argc 0 there is no program name to skip: both ends are argv and the list is empty,
    // which parseSheetOptions answers as a missing command.
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    naroze::records::UsageError error;
    const std::optional<naroze::sheets_tool::SheetOptions> options =
        naroze::sheets_tool::parseSheetOptions(arguments, error);
    if (!options) {
        naroze::records::writeUsageError(system, "naroze-sheets", error.message);
        return 2;
    }
    if (options->records.help) {
        naroze::records::writeProgramText(system, "naroze-sheets", naroze::sheets_tool::helpText(), false);
        return 0;
    }
    if (options->records.version) {
        naroze::records::writeProgramText(system, "naroze-sheets", "naroze-sheets " NAROZE_VERSION "\n", false);
        return 0;
    }
    return naroze::sheets_tool::runSheets(*options, system);
}
