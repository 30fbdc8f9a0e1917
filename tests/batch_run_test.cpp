#include "batch/batch_run.h"
#include "batch/record.h"
#include "records/record_stream.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "fake_batch_system.h"
#include "seeded_random.h"

namespace naroze::batch {
using records::kMaxLineLength;
namespace {

using testing_support::FakeBatchSystem;

Options withInputs(std::vector<std::string> inputs) {
    Options o;
    o.inputs = std::move(inputs);
    return o;
}

TEST(BatchRun, AnswersEveryLineInOrderAcrossFiles) {
    FakeBatchSystem system;
    system.files["a.txt"] = "\xEF\xBB\xBF" "100 200 300 600 X 200\r\n# comment\r\n\r\n0 0 0 5 X 1\r\n";
    system.files["b.txt"] = "100 200 300 600 Y 400";  // a last line without a line end
    EXPECT_EQ(runBatch(withInputs({"a.txt", "b.txt"}), system), 1);
    // The first input's byte order mark is written back, for a spreadsheet reading the output.
    EXPECT_EQ(system.output, "\xEF\xBB\xBF" "200.00 400.00\n# comment\n\nERROR EZeroDivide: Floating point division by zero\n"
                             "200.00 400.00\n");
    EXPECT_EQ(system.errors, "naroze-batch: a.txt:4: ERROR EZeroDivide: Floating point division by zero\n");
}

TEST(BatchRun, StandardInputWhenNoFileIsNamedAndStatusZeroWhenAllGavePoints) {
    FakeBatchSystem system;
    system.files["-"] = "100 200 300 600 X 200\n";
    system.lineEndText = "\r\n";
    EXPECT_EQ(runBatch(Options{}, system), 0);
    EXPECT_EQ(system.output, "200.00 400.00\r\n");
    EXPECT_EQ(system.errors, "");
}

TEST(BatchRun, HeaderOfEachFileAfterItsByteOrderMark) {
    FakeBatchSystem system;
    system.files["a.csv"] = "\xEF\xBB\xBFxA;yA;xB;yB;axis;known\r\n100;200;300;600;X;200\r\n";
    system.files["b.csv"] = "xA;yA;xB;yB;axis;known\n";
    Options o = withInputs({"a.csv", "b.csv"});
    o.header = true;
    o.format.delimiter = ';';
    EXPECT_EQ(runBatch(o, system), 0);
    EXPECT_EQ(system.output, "\xEF\xBB\xBFx;y\n200.00;400.00\nx;y\n");
    system.output.clear();
    o.format.echo = true;  // the header has the columns that the rows have
    EXPECT_EQ(runBatch(o, system), 0);
    EXPECT_EQ(system.output, "\xEF\xBB\xBFxA;yA;xB;yB;axis;known;x;y\n100;200;300;600;X;200;200.00;400.00\n"
                             "xA;yA;xB;yB;axis;known;x;y\n");
}

// Only the first input decides: a mark at the start of a later one is dropped.
TEST(BatchRun, AByteOrderMarkOfALaterInputIsNotWritten) {
    FakeBatchSystem system;
    system.files["a.txt"] = "0 0 1 1 X 1\n";
    system.files["b.txt"] = "\xEF\xBB\xBF" "0 0 1 1 X 2\n";
    EXPECT_EQ(runBatch(withInputs({"a.txt", "b.txt"}), system), 0);
    EXPECT_EQ(system.output, "1.00 1.00\n2.00 2.00\n");
}

TEST(BatchRun, EmptyInputGivesNothing) {
    FakeBatchSystem system;
    system.files["-"] = "";
    EXPECT_EQ(runBatch(Options{}, system), 0);
    EXPECT_EQ(system.output, "");
}

// The limit is of the line, however it arrives: in one read, in pieces of a
// pipe, byte by byte; with LF or CR LF; or as a last line without a line end.
TEST(BatchRun, TheLineLimitIsTheSameForEveryWayOfReading) {
    auto padded = [](std::size_t size) {
        std::string line = "0 0 1 1 X 1";
        line.resize(size, ' ');
        return line;
    };
    const std::string input = padded(kMaxLineLength) + "\n" + padded(kMaxLineLength + 1) + "\n" +
                              padded(kMaxLineLength) + "\r\n" + padded(kMaxLineLength + 1) + "\r\n" +
                              padded(kMaxLineLength + 2) + "\n0 0 1 1 X 2\n" + padded(kMaxLineLength);
    const std::string tooLong = "ERROR Line too long: over " + std::to_string(kMaxLineLength) + " bytes";
    for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{1} << 16, std::size_t{4096}, std::size_t{1}}) {
        FakeBatchSystem system;
        system.piece = piece;
        system.files["-"] = input;
        EXPECT_EQ(runBatch(Options{}, system), 1) << piece;
        EXPECT_EQ(system.output, "1.00 1.00\n" + tooLong + "\n1.00 1.00\n" + tooLong + "\n" + tooLong +
                                     "\n2.00 2.00\n1.00 1.00\n")
            << piece;
        EXPECT_EQ(system.errors, "naroze-batch: (standard input):2: " + tooLong + "\nnaroze-batch: (standard input):4: " +
                                     tooLong + "\nnaroze-batch: (standard input):5: " + tooLong + "\n")
            << piece;
    }
    FakeBatchSystem system;  // a last line just over the limit
    system.files["-"] = padded(kMaxLineLength + 1);
    EXPECT_EQ(runBatch(Options{}, system), 1);
    EXPECT_EQ(system.output, tooLong + "\n");
}

// Line numbers count the header line.
TEST(BatchRun, MessagesAfterAHeaderNameTheFilesOwnLineNumbers) {
    FakeBatchSystem system;
    system.files["h.txt"] = "h\n0 0 0 5 X 1\n";
    Options options = withInputs({"h.txt"});
    options.header = true;
    EXPECT_EQ(runBatch(options, system), 1);
    EXPECT_EQ(system.output, "x y\nERROR EZeroDivide: Floating point division by zero\n");
    EXPECT_EQ(system.errors, "naroze-batch: h.txt:2: ERROR EZeroDivide: Floating point division by zero\n");
}

// An input that cannot be read outranks a failed record in the exit status.
TEST(BatchRun, AnUnreadableFileAndAFailedRecordExitWithTwo) {
    FakeBatchSystem system;
    system.files["-"] = "0 0 0 5 X 1\n";
    EXPECT_EQ(runBatch(withInputs({"missing.txt", "-"}), system), 2);
    EXPECT_EQ(system.output, "ERROR EZeroDivide: Floating point division by zero\n");
}

TEST(BatchRun, UnreadableFilesAreNamedAndTheOthersStillRead) {
    FakeBatchSystem system;
    system.files["b.txt"] = "0 0 1 1 X 5\n";
    system.readFailures["dir"] = 21;
    EXPECT_EQ(runBatch(withInputs({"missing.txt", "dir", "b.txt"}), system), 2);
    EXPECT_EQ(system.output, "5.00 5.00\n");
    EXPECT_EQ(system.errors, "naroze-batch: missing.txt: error 2\nnaroze-batch: dir: error 21\n");
}

TEST(BatchRun, LineLongerThanTheLimitIsOneFailedRecord) {
    FakeBatchSystem system;
    system.files["-"] = "0 0 1 1 X 1\n" + std::string(3 * kMaxLineLength, '7') + "\n0 0 1 1 X 2\n" +
                        std::string(kMaxLineLength + 5, ' ');
    EXPECT_EQ(runBatch(Options{}, system), 1);
    const std::string tooLong = "ERROR Line too long: over " + std::to_string(kMaxLineLength) + " bytes";
    EXPECT_EQ(system.output, "1.00 1.00\n" + tooLong + "\n2.00 2.00\n" + tooLong + "\n");
    EXPECT_EQ(system.errors, "naroze-batch: (standard input):2: " + tooLong + "\nnaroze-batch: (standard input):4: " +
                                 tooLong + "\n");
}

TEST(BatchRun, FailedWriteEndsTheRunWithItsCause) {
    FakeBatchSystem system;
    system.files["-"] = "0 0 1 1 X 1\n0 0 1 1 X 2\n";
    system.writeFailureCode = 28;
    EXPECT_EQ(runBatch(Options{}, system), 1);
    EXPECT_EQ(system.errors, "naroze-batch: cannot write the output: error 28\n");
    EXPECT_EQ(system.readersGone, 0);
}

// A reader that goes away (head -1) ends the run at once and without a message,
// the way the system's filters end; failed records' messages still go out.
TEST(BatchRun, AReaderThatGoesAwayEndsTheRunQuietly) {
    FakeBatchSystem system;
    system.files["-"] = "0 0 0 5 X 1\n0 0 1 1 X 2\n";
    system.writeFailureCode = EPIPE;
    EXPECT_EQ(runBatch(Options{}, system), 141);
    EXPECT_EQ(system.readersGone, 1);
    EXPECT_EQ(system.errors, "naroze-batch: (standard input):1: ERROR EZeroDivide: Floating point division by zero\n");
}

// Many records, some failing, in pieces of odd sizes: the answers of the shared
// runs are joined in order, line numbers included, as one line at a time gives.
// The records tell 64-bit intermediates from 53-bit ones (A=(0,0), B=(3,1), X,
// 3.015 gives 1.01, not 1.00), so a second thread left in the mode a Windows
// thread starts in would show there (Wine starts its threads at 64 bits).
TEST(BatchRun, LongRunsGiveTheAnswersOfOneLineAtATime) {
    testing_support::SeededRandom r{0x42415443u};
    std::string input, expectedOutput, expectedErrors;
    for (int i = 1; i <= 30000; ++i) {
        const unsigned kind = static_cast<unsigned>(r.below(10));
        std::string line = kind == 0   ? "0 0 0 5 X 1"
                           : kind == 1 ? std::string("# note ").append(std::to_string(i))
                                       : std::string("0 0 3 1 X ").append(std::to_string(i % 10)).append(".015");
        input += line + (kind == 2 ? "\r\n" : "\n");
        TextBuffer answer;
        answerLine(line, RecordFormat{}, answer);
        expectedOutput += std::string(answer.view()) + "\n";
        if (kind == 0) expectedErrors += "naroze-batch: (standard input):" + std::to_string(i) + ": " +
                                         std::string(answer.view()) + "\n";
    }
    for (std::size_t piece : {std::size_t{1} << 20, std::size_t{4093}}) {
        FakeBatchSystem system;
        system.files["-"] = input;
        system.piece = piece;
        EXPECT_EQ(runBatch(Options{}, system), 1);
        EXPECT_EQ(system.output, expectedOutput) << "piece " << piece;
        EXPECT_EQ(system.errors, expectedErrors) << "piece " << piece;
    }
}

TEST(BatchRun, ProgressOnlyOnATerminalAndOnlyAfterASecond) {
    std::string input;
    for (int i = 0; i < 100000; ++i) input += "0 0 1 1 X 1\n";
    {
        FakeBatchSystem system;
        system.files["big.txt"] = input;
        system.piece = 4096;
        system.clockStep = 0.1;
        EXPECT_EQ(runBatch(withInputs({"big.txt"}), system), 0);
        EXPECT_EQ(system.errors, "") << "not a terminal";
    }
    {
        FakeBatchSystem system;
        system.files["big.txt"] = input;
        system.piece = 4096;
        system.terminal = true;
        system.clockStep = 0.0001;  // the whole run takes less than a second
        EXPECT_EQ(runBatch(withInputs({"big.txt"}), system), 0);
        EXPECT_EQ(system.errors, "");
    }
    FakeBatchSystem system;
    system.files["big.txt"] = input;
    system.piece = 4096;
    system.terminal = true;
    system.clockStep = 0.1;
    EXPECT_EQ(runBatch(withInputs({"big.txt"}), system), 0);
    EXPECT_NE(system.errors.find("% read, "), std::string::npos) << system.errors.substr(0, 200);
    EXPECT_NE(system.errors.find(" records/s"), std::string::npos);
    // Cleared at the end: the last thing written is a carriage return after blanks.
    const std::size_t lastReturn = system.errors.find_last_of('\r', system.errors.size() - 2);
    EXPECT_EQ(system.errors.back(), '\r');
    EXPECT_EQ(system.errors.find_first_not_of(' ', lastReturn + 1), system.errors.size() - 1);
    EXPECT_EQ(system.output.size(), input.size() / 12 * 10);  // "1.00 1.00\n" for each
}

}  // namespace
}  // namespace naroze::batch
