#include "sheets_tool/sheets_run.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "fake_batch_system.h"

namespace naroze::sheets_tool {
namespace {

using testing_support::FakeBatchSystem;

// A listing whose reader goes away (head -1) ends at once and without a message,
// the way the system's filters end; any other failed write is named, status 1.
// Either way nothing more is written after the first failed block.
TEST(SheetsRun, AListingWhoseWriteFailsEndsWithItsCauseOrQuietlyWhenTheReaderIsGone) {
    struct Case {
        int code;
        int status;
        std::string errors;
        int readersGone;
    };
    const Case cases[] = {{EPIPE, 141, "", 1}, {28, 1, "naroze-sheets: cannot write the output: error 28\n", 0}};
    SheetOptions options;
    options.command = Command::cover;
    options.scale = sheets::Scale::s500;
    options.records.inputs = {"5400000", "6332000", "5800000", "6668000"};  // some 89 MB of frames
    for (const Case& c : cases) {
        FakeBatchSystem system;
        system.writeFailureCode = c.code;
        EXPECT_EQ(runSheets(options, system), c.status) << "code " << c.code;
        EXPECT_EQ(system.errors, c.errors) << "code " << c.code;
        EXPECT_EQ(system.readersGone, c.readersGone) << "code " << c.code;
        EXPECT_EQ(system.outputWrites, 1) << "code " << c.code;
    }
}

}  // namespace
}  // namespace naroze::sheets_tool
