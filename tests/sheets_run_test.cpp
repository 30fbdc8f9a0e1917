#include "sheets_tool/sheets_run.h"

#include <cerrno>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "fake_batch_system.h"
#include "sheets_tool/sheet_options.h"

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

// The header of a polygon's pieces names their area: it follows the first
// record, which the run waits for, however the input arrives; a file of its
// header alone, or one whose first record is a line, has the lines' columns.
TEST(SheetsRun, ThePiecesHeaderFollowsTheFirstRecordHoweverTheInputArrives) {
    const std::string parcel = "\"POLYGON ((6435000 5816500,6435100 5816500,6435100 5816600,6435000 5816500))\";1\n";
    const std::string line = "\"LINESTRING (6435000 5816500,6435100 5816600)\";2\n";
    const struct {
        std::string input, output;
    } cases[] = {
        {"\xEF\xBB\xBFWKT;id\n" + parcel,
         "\xEF\xBB\xBFid;part;sheet;area;wkt\n1;0;6.179.12.20;5000.00;POLYGON ((6435000 5816500,6435100 5816500,6435100 "
         "5816600,6435000 5816500))\n"},
        {"WKT;id\n" + line, "id;part;sheet;wkt\n2;0;6.179.12.20;LINESTRING (6435000 5816500,6435100 5816600)\n"},
        {"WKT;id\n", "id;part;sheet;wkt\n"},
        {"WKT;id", "id;part;sheet;wkt\n"},
    };
    records::UsageError error;
    const std::optional<SheetOptions> options =
        parseSheetOptions({"cross", "--scale", "1:2000", "-d", ";", "--header", "--wkt", "1", "--pieces"}, error);
    ASSERT_TRUE(options);
    for (const auto& c : cases) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{1} << 16}) {
            FakeBatchSystem system;
            system.piece = piece;
            system.files["-"] = c.input;
            runSheets(*options, system);
            EXPECT_EQ(system.output, c.output) << c.input << " read " << piece << " bytes at a time";
        }
    }
}

}  // namespace
}  // namespace naroze::sheets_tool
