/*
 * Runs Console against a scripted FakeHandles, so that a test decides what each read delivers and
 * which open, read or write fails, and can then inspect the calls that arrived. Reading and
 * writing do not throw in these tests: a failure leaves a code that pendingIoCode shows and that
 * checkIoResult turns into an IoFailure. Numbers, skipped lines and answer lines all draw on the
 * same input, so each call starts where the one before it stopped. Output is collected and handed
 * over by block or by line, depending on whether it goes to a character device.
 */
#include "console/console.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "console/io_failure.h"
#include "fake_handles.h"

namespace naroze {
namespace {

using testing_support::FakeHandles;

// Members are initialised in declaration order, so handles must stay above the console that is
// built from it. Tests change handles after construction and expect the console to notice.
struct ConsoleFixture : testing::Test {
    FakeHandles handles;
    Console console{handles};

    // Replaces the whole script rather than adding to it. Each string is what one read delivers,
    // so the places where chunks are split are part of a test.
    void input(std::initializer_list<std::string> chunks) { handles.inputChunks = chunks; }
};

// --- reading numbers -------------------------------------------------------

using ReadNumber = ConsoleFixture;

TEST_F(ReadNumber, SkipsBlanksControlCharactersAndEmptyLines) {
    // The explicit length of 8 keeps the leading NUL, which would otherwise end the literal at
    // once: NUL, 01, 1F, blank, 4, 2, CR, LF.
    input({"\r\n", " \t\r\n", std::string("\0\x01\x1F 42\r\n", 8)});
    EXPECT_EQ(console.readNumber(), 42);
    EXPECT_EQ(console.pendingIoCode(), 0);
}

TEST_F(ReadNumber, TakesTheFirstTokenAndLeavesTheRestToSkipLine) {
    input({"12 34\r\n56\r\n"});
    EXPECT_EQ(console.readNumber(), 12);
    // Drops " 34" and the line end; without this call the next number would be 34.
    console.skipLine();
    EXPECT_EQ(console.readNumber(), 56);
}

// A caller cannot tell this zero from a typed 0, because no code is recorded either.
TEST_F(ReadNumber, EndOfInputGivesZeroWithoutCode) {
    input({" \r\n"});
    EXPECT_EQ(console.readNumber(), 0);
    EXPECT_EQ(console.pendingIoCode(), 0);
}

TEST_F(ReadNumber, InvalidTokenRecords106AndSkipLineStillDiscards) {
    input({"12,5 7\r\n", "8\r\n"});
    console.readNumber();
    // The comma belongs to the token "12,5", so the whole token is refused instead of being read
    // as 12.
    EXPECT_EQ(console.pendingIoCode(), kCodeInvalidNumber);
    console.skipLine();
    EXPECT_EQ(console.readNumber(), 8);
}

TEST_F(ReadNumber, CutsTheTokenAfterSixtyFourCharacters) {
    // 64 digits are the number; the 65th character would make it invalid.
    std::string line(64, '0');
    // A one and 63 zeros make 1e63.
    line[0] = '1';
    input({line + "x\r\n"});
    EXPECT_EQ(console.readNumber(), 1e63);
    EXPECT_EQ(console.pendingIoCode(), 0);
}

TEST_F(ReadNumber, StopsInFrontOfCtrlZForGood) {
    // The literal is split because \x1A5 would be read as a single hex escape. The 5 behind the
    // Ctrl-Z must never be reached by the calls below.
    input({"\x1A" "5\r\n"});
    EXPECT_EQ(console.readNumber(), 0);
    EXPECT_EQ(console.readNumber(), 0);
    console.skipLine();
    EXPECT_EQ(console.readAnswerLine().view(), "");
    EXPECT_EQ(console.pendingIoCode(), 0);
}

TEST_F(ReadNumber, CtrlZEndsAToken) {
    input({"7\x1A" "5\r\n"});
    EXPECT_EQ(console.readNumber(), 7);
    EXPECT_EQ(console.readNumber(), 0);
}

// Where char is signed, 0xB0 is negative, and a plain comparison with the blank would take it for
// a control character, ending the token at a valid 5.
TEST_F(ReadNumber, BytesAbove127BelongToTheToken) {
    input({"5\xB0\r\n"});
    console.readNumber();
    EXPECT_EQ(console.pendingIoCode(), kCodeInvalidNumber);
}

// --- end of input ----------------------------------------------------------

TEST_F(ConsoleFixture, EndOfInputIsStickyAndNeverAskedAgain) {
    input({"1\r\n"});
    console.readNumber();
    console.skipLine();
    EXPECT_EQ(console.readNumber(), 0);
    // Counted after the end has been seen, so the three calls below must manage without another
    // read.
    const int reads = handles.readCalls;
    console.skipLine();
    console.readAnswerLine();
    console.readNumber();
    EXPECT_EQ(handles.readCalls, reads);
    EXPECT_EQ(console.pendingIoCode(), 0);
}

// Unlike end of input, a failed open is not remembered: readNumber and skipLine each try once,
// which makes two, and the read after the repair succeeds.
TEST_F(ConsoleFixture, StandardInputThatCannotBeOpenedIsTriedAgainByTheNextRead) {
    handles.inputOpenCode = kCodeInputNotOpened;
    EXPECT_EQ(console.readNumber(), 0);
    EXPECT_EQ(console.pendingIoCode(), kCodeInputNotOpened);
    console.skipLine();
    EXPECT_EQ(handles.openInputCalls, 2);
    handles.inputOpenCode = 0;
    handles.inputChunks = {"9\r\n"};
    EXPECT_EQ(console.readNumber(), 9);
}

// The value is 0 as at end of input; only the code tells the two apart.
TEST_F(ConsoleFixture, FailedReadRecordsItsCode) {
    handles.readFailureCode = 21;
    EXPECT_EQ(console.readNumber(), 0);
    EXPECT_EQ(console.pendingIoCode(), 21);
}

// --- the answer line -------------------------------------------------------

struct AnswerCase {
    std::vector<std::string> chunks;
    std::string answer;
    std::string nextLine;  // what a following skipLine and readAnswerLine see
};

// GoogleTest finds this function by argument-dependent lookup. The cut at 16 characters keeps the
// 70000-character case out of the test listing.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << testing::PrintToString(c.answer.substr(0, 16)); }

class ReadAnswerLine : public testing::TestWithParam<AnswerCase> {};

TEST_P(ReadAnswerLine, TakesTheLineAsTyped) {
    FakeHandles handles;
    handles.inputChunks = GetParam().chunks;
    Console console(handles);
    EXPECT_EQ(console.readAnswerLine().view(), GetParam().answer);
    // Reading the answer leaves the line end unread, so this call finishes the same line and does
    // not swallow the next one.
    console.skipLine();
    EXPECT_EQ(console.readAnswerLine().view(), GetParam().nextLine);
    EXPECT_EQ(console.pendingIoCode(), 0);
}

// An empty chunk list is immediate end of input. The 70000-character line would come back as 4464
// characters if its length were kept in 16 bits.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadAnswerLine,
    testing::Values(AnswerCase{{"X\r\n", "next\r\n"}, "X", "next"}, AnswerCase{{"X\n", "next\n"}, "X", "next"},
                    AnswerCase{{" x \t\r\nnext\r\n"}, " x \t", "next"}, AnswerCase{{"\r\nnext\r\n"}, "", "next"},
                    AnswerCase{{}, "", ""},
                    // A carriage return without a line feed after it is left out.
                    AnswerCase{{"X\rY\r\nnext\r\n"}, "XY", "next"}, AnswerCase{{"X\r\r\nnext\r\n"}, "X", "next"},
                    // A carriage return that ends what has arrived: the next chunk decides.
                    AnswerCase{{"X\r", "\nnext\r\n"}, "X", "next"}, AnswerCase{{"X\r", "Y\r\nnext\r\n"}, "XY", "next"},
                    AnswerCase{{"X\r"}, "X", ""},
                    // Ctrl-Z ends the answer and every read after it.
                    AnswerCase{{"X\x1A\r\n200\r\n"}, "X", ""},
                    AnswerCase{{std::string(70000, 'a') + "\r\nnext\r\n"}, std::string(70000, 'a'), "next"}));

// --- skipping the rest of a line -------------------------------------------

TEST_F(ConsoleFixture, SkipLineDropsLoneCarriageReturnsUpToTheLineFeed) {
    // The first chunk ends in a carriage return, and only the "g" of the next shows that it ends
    // no line. Two reads serve the skip and the third fetches the 5.
    input({"abc\rdef\r", "ghi\r\n", "5\r\n"});
    console.skipLine();
    EXPECT_EQ(console.readNumber(), 5);
    EXPECT_EQ(handles.readCalls, 3);
}

TEST_F(ConsoleFixture, SkipLineReturnsAtEndOfInput) {
    input({"", "5\r\n"});
    console.skipLine();  // the empty chunk is end of input
    EXPECT_EQ(console.readNumber(), 0);
}

// --- writing ---------------------------------------------------------------

TEST_F(ConsoleFixture, FileOutputIsHandedOverInBlocksOf128Bytes) {
    // 100 bytes and CR LF make 102, and 26 more fill the block, which goes out at once. Of the
    // next 300 bytes two blocks of 128 follow, and 44 wait for the flush.
    handles.outputIsCharacterDevice = false;
    console.writeText(std::string(100, 'a'));
    console.writeLineEnd();
    EXPECT_TRUE(handles.writes.empty());
    console.writeText(std::string(26, 'b'));  // exactly 128 bytes collected
    ASSERT_EQ(handles.writes.size(), 1u);
    EXPECT_EQ(handles.writes[0].size(), 128u);
    console.writeText(std::string(300, 'c'));
    ASSERT_EQ(handles.writes.size(), 3u);
    EXPECT_EQ(handles.writes[2], std::string(128, 'c'));
    console.flushOutput();
    EXPECT_EQ(handles.writes.back(), std::string(44, 'c'));
}

// Text without a line end stays collected even here, and then leaves together with its line end in
// one write.
TEST_F(ConsoleFixture, ConsoleOutputIsHandedOverAtEveryLineEnd) {
    handles.outputIsCharacterDevice = true;
    console.writeText("Podaj: ");
    EXPECT_TRUE(handles.writes.empty());
    console.writeLineEnd();
    ASSERT_EQ(handles.writes.size(), 1u);
    EXPECT_EQ(handles.writes[0], "Podaj: \r\n");
    console.writeLineEnd();
    EXPECT_EQ(handles.writes.back(), "\r\n");
}

// A prompt is not pushed out by the read that follows it.
TEST_F(ConsoleFixture, ReadingNeverFlushes) {
    handles.outputIsCharacterDevice = false;
    input({"1\r\n"});
    console.writeText("prompt");
    console.readNumber();
    console.skipLine();
    EXPECT_TRUE(handles.writes.empty());
}

TEST_F(ConsoleFixture, FailedWriteRecordsTheCodeAndDiscardsTheBlock) {
    handles.failingWrite = 0;
    handles.writeFailureCode = 28;
    // 128 bytes fill the block whose write fails and are dropped; the two left over are collected
    // as usual and survive.
    console.writeText(std::string(130, 'a'));
    EXPECT_EQ(console.pendingIoCode(), 28);
    console.flushOutput();
    EXPECT_EQ(handles.output(), "aa");
}

TEST_F(ConsoleFixture, OutputThatCannotBeOpenedDropsThatWriteAndIsTriedAgain) {
    handles.outputOpenCode = kCodeOutputNotOpened;
    console.writeText("lost");
    EXPECT_EQ(console.pendingIoCode(), kCodeOutputNotOpened);
    handles.outputOpenCode = 0;
    console.writeText("kept");
    console.flushOutput();
    EXPECT_EQ(handles.output(), "kept");
    // One failed open and one that worked; the flush does not open again. The code still pending
    // from the first attempt did not hold back the second write.
    EXPECT_EQ(handles.openOutputCalls, 2);
}

TEST_F(ConsoleFixture, ResultLineIsLabelFieldUnitAndLineEnd) {
    console.writeResultLine("X= ", 200);
    console.writeResultLine("Y= ", 1.5);
    console.flushOutput();
    EXPECT_EQ(handles.output(), "X= 200.00m\r\nY=  1.50m\r\n");
}

// --- the check -------------------------------------------------------------

TEST_F(ConsoleFixture, CheckRaisesTheLatestCodeAndResetsIt) {
    console.checkIoResult();
    handles.outputOpenCode = kCodeOutputNotOpened;
    console.writeText("a");
    // The reading failure comes after the writing failure and replaces its code, so only one of
    // the two is ever raised.
    input({"x\r\n"});
    console.readNumber();
    try {
        console.checkIoResult();
        FAIL() << "no failure raised";
    } catch (const IoFailure& failure) {
        EXPECT_EQ(failure.code, kCodeInvalidNumber);
    }
    EXPECT_EQ(console.pendingIoCode(), 0);
    // Must not throw: raising the failure has already reset the code.
    console.checkIoResult();
}

}  // namespace
}  // namespace naroze
