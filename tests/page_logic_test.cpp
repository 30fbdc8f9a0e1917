// The page's own logic, natively: the sketch's numbers are the dialogue's, and
// the list panel's batch run is the command line's.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "fake_handles.h"
#include "numbers/format_fixed.h"
#include "web/page_batch.h"
#include "web/sketch_inputs.h"

namespace naroze {
namespace {

// The text of `value` as the dialogue prints it: the test joins it between "X= " and "m", so the
// arguments 5 and 2 must stay those of the program's own output. The length comes from
// `writeFixedField`, so the buffer needs no terminator.
std::string field(double value) {
    char text[64];
    const std::size_t n = writeFixedField(text, value, 5, 2);
    return std::string(text, n);
}

// One whole session as typed, line ends included, and the numbers that must be read from it.
struct SketchCase {
    const char* name;
    std::string typed;
    double xA, yA, xB, yB;
    // True for the answer "X" alone: after "x" the 400 is a known Y.
    bool knownIsX;
    double known;
};

// The dialogue's own reading rules decide which number each answer is.
const SketchCase kSketchCases[] = {
    {"typical", "100\r\n200\r\n300\r\n600\r\nX\r\n200\r\n\r\n", 100, 200, 300, 600, true, 200},
    {"blank_lines_skipped_and_second_numbers_discarded", "\r\n \t \r\n100 999\r\n\r\n200 0\r\n300\tx\r\n600\r\nY\r\n400\r\n",
     100, 200, 300, 600, false, 400},
    {"lower_case_x_is_a_known_y", "100\r\n200\r\n300\r\n600\r\nx\r\n400\r\n\r\n", 100, 200, 300, 600, false, 400},
    {"token_cut_after_64_characters",
     std::string(61, '0') + "100garbage\r\n200\r\n300\r\n600\r\nX\r\n200\r\n\r\n", 100, 200, 300, 600, true, 200},
    {"number_forms", ".\r\ne5\r\n+3e2\r\n6.E2\r\nX\r\n.15e3\r\n\r\n", 0, 0, 300, 600, true, 150},
    {"negative_zero", "100\r\n200\r\n300\r\n600\r\nX\r\n-0\r\n\r\n", 100, 200, 300, 600, true, -0.0},
};

// Each text is read twice, by `sketchInputs` and by the whole program, so the sketch can't drift
// from the dialogue even where the table still holds.
TEST(SketchInputs, AreTheNumbersTheDialogueRead) {
    for (const SketchCase& c : kSketchCases) {
        SCOPED_TRACE(c.name);
        const auto inputs = web::sketchInputs(c.typed);
        ASSERT_TRUE(inputs.has_value());
        EXPECT_EQ(inputs->xA, c.xA);
        EXPECT_EQ(inputs->yA, c.yA);
        EXPECT_EQ(inputs->xB, c.xB);
        EXPECT_EQ(inputs->yB, c.yB);
        EXPECT_EQ(inputs->knownIsX, c.knownIsX);
        EXPECT_EQ(inputs->knownCoordinate, c.known);
        // -0.0 equals 0.0 in the comparison above, so only the sign bit tells a lost minus.
        EXPECT_EQ(std::signbit(inputs->knownCoordinate), std::signbit(c.known));

        // The found point is the one whose fields the dialogue printed.
        testing_support::FakeHandles handles;
        handles.inputChunks = {c.typed};
        ASSERT_EQ(runProgram(handles), 0);
        const std::string output = handles.output();
        // Compared as printed text, so the point agrees to the printed digits only. In the typical
        // case X = 200 is halfway from 100 to 300, so Y is halfway from 200 to 600: 400.
        EXPECT_NE(output.find("X= " + field(inputs->found.x) + "m\r\nY= " + field(inputs->found.y) + "m\r\n"),
                  std::string::npos)
            << output;
    }
}

TEST(SketchInputs, NoneWhereTheDialogueFails) {
    // In turn: a comma in a number, a known X on a vertical line (300 - 200 over 100 - 100 has the
    // same kind of zero denominator), A equal to B, and a number above the largest double, about
    // 1.8e308.
    for (const char* typed : {"12,5\r\n", "100\r\n200\r\n100\r\n600\r\nX\r\n200\r\n", "100\r\n200\r\n100\r\n200\r\nY\r\n1\r\n",
                              "1e309\r\n"}) {
        SCOPED_TRACE(typed);
        EXPECT_FALSE(web::sketchInputs(typed).has_value());
    }
}

TEST(PageBatch, RunsAsOnTheCommandLine) {
    // The first line is y = x, so 0,015 comes back twice with three decimals. In the second, A and
    // B coincide and the slope is 0 / 0.
    const web::PageBatchResult run =
        web::runPageBatch("0;0;1;1;X;0,015\n1;1;1;1;Y;1\n", {"-d", ";", "--decimal-comma", "--decimals", "3"});
    // A failed record keeps its line in the output, so answers stay level with the input; the
    // message is repeated with its line number among the errors, and the status becomes 1.
    EXPECT_EQ(run.output, "0,015;0,015\nERROR EInvalidOp: Invalid floating point operation\n");
    EXPECT_EQ(run.errors, "naroze-batch: (standard input):2: ERROR EInvalidOp: Invalid floating point operation\n");
    EXPECT_EQ(run.status, 1);
}

// The page reads quoted fields as the programs do: it shares their records.
TEST(PageBatch, ReadsQuotedFields) {
    // The semicolon inside "a; b" splits nothing, so columns 3-8 are still 0;0;1;1;X;2. In the
    // second record the quote opened in field 2 never closes, and the record fails instead of
    // being split at a guess.
    const web::PageBatchResult batch = web::runPageBatch("\"1\";\"a; b\";0;0;1;1;X;2\n1;\"a;0;0;1;1;X;2\n",
                                                         {"-d", ";", "--columns", "3-8", "--echo"});
    EXPECT_EQ(batch.output, "\"1\";\"a; b\";0;0;1;1;X;2;2.00;2.00\n1;\"a;0;0;1;1;X;2;ERROR Unclosed quote in field 2\n");
    EXPECT_EQ(batch.errors, "naroze-batch: (standard input):2: ERROR Unclosed quote in field 2\n");
    const web::PageBatchResult sheets =
        web::runPageSheets("101;\"pikieta; z komentarzem\";\"5816988,95\";\"6434165,13\"\n",
                           {"find", "--scale", "1:500", "-d", ";", "--decimal-comma", "--columns", "3,4"});
    EXPECT_EQ(sheets.output, "6.179.12.19.2.2\n");
    EXPECT_EQ(sheets.status, 0);
}

// 18 is the first value past the range. The record itself is good, so the empty output shows that
// it wasn't answered; status 2 sets refused options apart from the 1 of a failed record.
TEST(PageBatch, RefusedOptionsReadNothing) {
    const web::PageBatchResult run = web::runPageBatch("0 0 1 1 X 1\n", {"--decimals", "18"});
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "naroze-batch: invalid number of decimals '18': 0 to 17\n");
    EXPECT_EQ(run.status, 2);
}

// The page walks segments and frames; listing an area, by a rectangle or by records, is not on it.
TEST(PageSheets, CoverIsRefusedInBothForms) {
    const std::vector<std::vector<std::string_view>> commands = {
        {"cover", "--scale", "1:500", "5816000", "6434000", "5816100", "6434100"},
        {"cover", "--scale", "1:500"},
    };
    // Both forms get the same input line, which holds the rectangle's four numbers, so the empty
    // output also shows that the second form didn't answer it as a record.
    for (const std::vector<std::string_view>& arguments : commands) {
        const web::PageBatchResult run = web::runPageSheets("5816000 6434000 5816100 6434100\n", arguments);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, "naroze-sheets: cover, --help and --version are not on the page\n");
        EXPECT_EQ(run.status, 2);
    }
}

}  // namespace
}  // namespace naroze
