#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "app/program.h"
#include "fake_handles.h"

namespace naroze {
namespace {

using testing_support::FakeHandles;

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

std::string completeDialogue(const std::string& answer, const std::string& x, const std::string& y) {
    return dialogueUpToResult(answer) + "Wspolrzedne szukanego punktu: \r\nX= " + x + "m\r\nY= " + y +
           "m\r\n\r\n\r\n\r\n\r\n\r\n\r\n*Nacisnij Enter, aby wyjsc z programu*\r\n";
}

TEST(Dialogue, TypicalRunOnAConsoleHandsOverEveryLine) {
    FakeHandles handles;
    handles.outputIsCharacterDevice = true;
    handles.inputChunks = {"100\r\n", "200\r\n", "300\r\n", "600\r\n", "X\r\n", "200\r\n", "\r\n"};
    EXPECT_EQ(runProgram(handles), 0);
    EXPECT_EQ(handles.output(), completeDialogue("X", "200.00", "400.00"));
    EXPECT_EQ(handles.writes.size(), 23u);  // one per line end
    EXPECT_EQ(handles.standardError, "");
}

TEST(Dialogue, TypicalRunToAFileIsWrittenInBlocks) {
    FakeHandles handles;
    handles.inputChunks = {"100\r\n200\r\n300\r\n600\r\nY\r\n400\r\n\r\n"};
    EXPECT_EQ(runProgram(handles), 0);
    const std::string expected = completeDialogue("Y", "200.00", "400.00");
    EXPECT_EQ(handles.output(), expected);
    ASSERT_EQ(handles.writes.size(), (expected.size() + 127) / 128);
    for (std::size_t i = 0; i + 1 < handles.writes.size(); ++i) EXPECT_EQ(handles.writes[i].size(), 128u);
}

TEST(Dialogue, InvalidNumberEndsWithTheReport) {
    FakeHandles handles;
    handles.inputChunks = {"12,5\r\n"};
    EXPECT_EQ(runProgram(handles), 1);
    EXPECT_EQ(handles.output(), "Podaj wspolrzedna X punktu A: \r\n");
    EXPECT_TRUE(std::regex_match(handles.standardError,
                                 std::regex("Exception EInOutError in module naroze at [0-9A-F]{8,16}\\.\r\n"
                                            "Invalid numeric input\\.\r\n\r\n")))
        << handles.standardError;
}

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
    handles.failingWrite = static_cast<int>(blocks) - 1;
    handles.writeFailureCode = 32;
    EXPECT_EQ(runProgram(handles), 1);
    EXPECT_NE(handles.standardError.find("\r\nI/O error 32.\r\n\r\n"), std::string::npos);
}

}  // namespace
}  // namespace naroze
