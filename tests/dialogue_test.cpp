/*
 * Runs the whole program through runProgram with scripted handles and checks the text written, the
 * exit status and the report on standard error. Two helpers build the expected dialogue, up to the
 * result and to its end, so that complete and aborted runs are measured against the same text. The
 * later tests repeat one typical input with a failing call, a cut or a stray byte moved through
 * every position, and expect each run to finish with either the full dialogue or one report.
 */
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/program.h"
#include "fake_handles.h"

namespace naroze {
namespace {

using testing_support::FakeHandles;

// The answer is repeated in the last prompt as typed, so an empty one leaves two blanks in a row.
// This part has 13 line ends.
std::string dialogueUpToResult(const std::string& answer) {
    std::string text =
        "Podaj wspolrzedna X punktu A: \r\n"
        "Podaj wspolrzedna Y punktu A: \r\n"
        "\r\n"
        "Podaj wspolrzedna X punktu B: \r\n"
        "Podaj wspolrzedna Y punktu B: \r\n"
        "\r\n"
        "Wybierz znana wspolrzedna naroza ramki sekcyjnej mapy <X/Y> \r\n"
        "\r\n"
        "Podaj wspolrzedna ";
    text += answer;
    text += " naroza ramki sekcyjnej mapy\r\n\r\n\r\n\r\n\r\n";
    return text;
}

// x and y are the finished fields, so a value shorter than five characters must be passed with its
// leading blank. This part adds 10 line ends.
std::string completeDialogue(const std::string& answer, const std::string& x, const std::string& y) {
    return dialogueUpToResult(answer) + "Wspolrzedne szukanego punktu: \r\nX= " + x + "m\r\nY= " + y +
           "m\r\n\r\n\r\n\r\n\r\n\r\n\r\n*Nacisnij Enter, aby wyjsc z programu*\r\n";
}

TEST(Dialogue, TypicalRunOnAConsoleHandsOverEveryLine) {
    FakeHandles handles;
    handles.outputIsCharacterDevice = true;
    // A is (100, 200) and B is (300, 600). X = 200 lies halfway, so Y is 200 + 100 * 400 / 200 =
    // 400. The last, empty line is the Enter that the closing prompt waits for.
    handles.inputChunks = {"100\r\n", "200\r\n", "300\r\n", "600\r\n", "X\r\n", "200\r\n", "\r\n"};
    EXPECT_EQ(runProgram(handles), 0);
    EXPECT_EQ(handles.output(), completeDialogue("X", "200.00", "400.00"));
    // 13 up to the result and 10 after it; adding or removing a line in the dialogue changes this
    // number and the loop bound of the write failure test.
    EXPECT_EQ(handles.writes.size(), 23u);  // one per line end
    EXPECT_EQ(handles.standardError, "");
}

TEST(Dialogue, TypicalRunToAFileIsWrittenInBlocks) {
    FakeHandles handles;
    handles.inputChunks = {"100\r\n200\r\n300\r\n600\r\nY\r\n400\r\n\r\n"};
    EXPECT_EQ(runProgram(handles), 0);
    const std::string expected = completeDialogue("Y", "200.00", "400.00");
    EXPECT_EQ(handles.output(), expected);
    // Rounds up to whole blocks: 300 bytes, for example, would need (300 + 127) / 128 = 3 writes.
    // Only the last may be short, so the loop leaves it out.
    ASSERT_EQ(handles.writes.size(), (expected.size() + 127) / 128);
    for (std::size_t i = 0; i + 1 < handles.writes.size(); ++i) EXPECT_EQ(handles.writes[i].size(), 128u);
}

TEST(Dialogue, InvalidNumberEndsWithTheReport) {
    FakeHandles handles;
    handles.inputChunks = {"12,5\r\n"};
    EXPECT_EQ(runProgram(handles), 1);
    // These 32 bytes do not fill a block, so they appear only if collected output is handed over
    // on the failing path too. The second prompt is missing because the check comes before it.
    EXPECT_EQ(handles.output(), "Podaj wspolrzedna X punktu A: \r\n");
    // The address is matched by its form alone, since its value depends on the build and on where
    // the program is loaded.
    EXPECT_TRUE(std::regex_match(handles.standardError,
                                 std::regex("Exception EInOutError in module naroze at [0-9A-F]{8,16}\\.\r\n"
                                            "Invalid numeric input\\.\r\n\r\n")))
        << handles.standardError;
}

// Every number reads as 0, so A and B are both (0, 0) and the interpolation divides 0 by 0. That
// is an invalid operation, not a division by zero, which needs a numerator other than 0.
TEST(Dialogue, EmptyInputEndsInTheInvalidOperation) {
    FakeHandles handles;
    EXPECT_EQ(runProgram(handles), 1);
    EXPECT_EQ(handles.output(), dialogueUpToResult(""));
    EXPECT_EQ(handles.standardError.substr(0, 21), "Exception EInvalidOp ");
    EXPECT_NE(handles.standardError.find("\r\nInvalid floating point operation.\r\n\r\n"), std::string::npos);
}

TEST(Dialogue, AFailedFinalWriteIsReportedNotLost) {
    FakeHandles handles;
    handles.inputChunks = {"100\r\n200\r\n300\r\n600\r\nX\r\n200\r\n\r\n"};
    const std::size_t blocks = (completeDialogue("X", "200.00", "400.00").size() + 127) / 128;
    // Write calls are counted from 0, so this is the last block. Deriving it from the expected
    // text keeps it the last when the wording changes.
    handles.failingWrite = static_cast<int>(blocks) - 1;
    handles.writeFailureCode = 32;
    EXPECT_EQ(runProgram(handles), 1);
    EXPECT_NE(handles.standardError.find("\r\nI/O error 32.\r\n\r\n"), std::string::npos);
}

// 30 bytes, line ends included, which gives the position loops below 31 places each.
const std::string kTypicalInput = "100\r\n200\r\n300\r\n600\r\nX\r\n200\r\n\r\n";

// A report names only the cause the system reported: where the system's codes
// are not the home platform's (errno 5 is EIO, not "File access denied"), a
// system code is shown by its number; the program's own codes keep their texts.
TEST(DialogueReports, SystemCodesByTheirNumberWhereTheyMeanSomethingElse) {
    // A code of 0 means that this side does not fail.
    struct Case {
        bool codesMatch;
        int readCode, writeCode;
        std::string input;
        std::string message;
    };
    // Code 5 is the pair to compare: with matching codes it gets its text, otherwise its number.
    // In the last row the program itself finds the failure, so the text stays although the codes
    // do not match.
    const Case cases[] = {
        {true, 0, 5, kTypicalInput, "File access denied."},
        {false, 0, 5, kTypicalInput, "I/O error 5."},
        {false, 0, 4, kTypicalInput, "I/O error 4."},
        {false, 0, 101, kTypicalInput, "I/O error 101."},
        {true, 2, 0, kTypicalInput, "File not found."},
        {false, 2, 0, kTypicalInput, "I/O error 2."},
        {false, 0, 0, "12,5\r\n", "Invalid numeric input."},
    };
    for (const Case& c : cases) {
        FakeHandles handles;
        handles.codesMatchReportTexts = c.codesMatch;
        handles.inputChunks = {c.input};
        handles.readFailureCode = c.readCode;
        // 0 fails the first write call; -1 fails none.
        handles.failingWrite = c.writeCode != 0 ? 0 : -1;
        handles.writeFailureCode = c.writeCode;
        EXPECT_EQ(runProgram(handles), 1) << c.message;
        EXPECT_NE(handles.standardError.find("\r\n" + c.message + "\r\n\r\n"), std::string::npos)
            << c.message << ": " << handles.standardError;
    }
}

// On a console every line end is one write call, so failing call k fails the
// check of the k-th line; what came before it stays written.
TEST(DialogueFaults, AWriteFailureAtEveryCheckIsReportedAndKeepsTheEarlierLines) {
    // An undisturbed run supplies the lines to compare with. Its count is asserted, not just
    // expected, because the loop forms iterators up to begin() + 22.
    FakeHandles complete;
    complete.outputIsCharacterDevice = true;
    complete.inputChunks = {kTypicalInput};
    ASSERT_EQ(runProgram(complete), 0);
    ASSERT_EQ(complete.writes.size(), 23u);
    for (int k = 0; k < 23; ++k) {
        FakeHandles handles;
        handles.outputIsCharacterDevice = true;
        handles.inputChunks = {kTypicalInput};
        handles.failingWrite = k;
        handles.writeFailureCode = 28;
        EXPECT_EQ(runProgram(handles), 1) << k;
        EXPECT_TRUE(std::regex_match(handles.standardError,
                                     std::regex("Exception EInOutError in module naroze at [0-9A-F]{8,16}\\.\r\n"
                                                "I/O error 28\\.\r\n\r\n")))
            << k << ": " << handles.standardError;
        // The failed call is not among the recorded writes, so k = 0 leaves nothing. Equality also
        // proves that nothing is written after the failure.
        const std::vector<std::string> before(complete.writes.begin(), complete.writes.begin() + k);
        EXPECT_EQ(handles.writes, before) << k;
    }
}

// Whatever the input, cut anywhere or with Ctrl-Z anywhere, the run ends: with
// the whole dialogue and status 0, or with a single report and status 1.
void expectAnEnd(const std::string& input, const std::string& what) {
    FakeHandles handles;
    handles.inputChunks = {input};
    const int status = runProgram(handles);
    const std::string output = handles.output();
    // Searching backwards from position 0 can match only there, which makes this a test of how the
    // output starts. The first prompt must appear even in a run that fails.
    EXPECT_EQ(output.rfind("Podaj wspolrzedna X punktu A: \r\n", 0), 0u) << what;
    if (status == 0) {
        EXPECT_EQ(handles.standardError, "") << what;
        EXPECT_NE(output.find("*Nacisnij Enter, aby wyjsc z programu*\r\n"), std::string::npos) << what;
    } else {
        EXPECT_EQ(status, 1) << what;
        // The whole text has to match and the message may not contain a line end, so a second
        // report would fail here.
        EXPECT_TRUE(std::regex_match(handles.standardError,
                                     std::regex("Exception E[A-Za-z]+ in module naroze at [0-9A-F]{8,16}\\.\r\n"
                                                "[^\r\n]+\\.\r\n\r\n")))
            << what << ": " << handles.standardError;
    }
}

TEST(DialogueFaults, InputCutAtEveryByte) {
    // Runs from the empty input to the uncut one, both included.
    for (std::size_t n = 0; n <= kTypicalInput.size(); ++n) expectAnEnd(kTypicalInput.substr(0, n), "cut at " + std::to_string(n));
}

TEST(DialogueFaults, CtrlZInEveryPosition) {
    for (std::size_t n = 0; n <= kTypicalInput.size(); ++n) {
        std::string input = kTypicalInput;
        // Inserting at n = size() is allowed and appends, so the byte also comes after the final
        // line end.
        input.insert(n, 1, '\x1A');
        expectAnEnd(input, "Ctrl-Z at " + std::to_string(n));
    }
}

TEST(DialogueFaults, LoneCarriageReturnsAndNulBytesInEveryPosition) {
    for (char c : {'\r', '\0'}) {
        for (std::size_t n = 0; n <= kTypicalInput.size(); ++n) {
            std::string input = kTypicalInput;
            input.insert(n, 1, c);
            // The byte is printed as a number, 13 or 0, because neither character would be
            // readable in a message.
            expectAnEnd(input, "byte " + std::to_string(static_cast<int>(c)) + " at " + std::to_string(n));
        }
    }
}

}  // namespace
}  // namespace naroze
