/*
 * Buffers the dialogue's input and output over the system handles and opens each one on first use.
 * Reading methods take bytes from the input buffer, and fillInput refills it when the position
 * reaches the length. Output is handed over when its buffer is full, at each line end on a
 * character device, or on flushOutput. Errors collect in one pending code until checkIoResult
 * throws it.
 */
#include "console/console.h"

#include <algorithm>
#include <cstring>

#include "console/io_failure.h"
#include "extended/code_address.h"
#include "numbers/format_fixed.h"
#include "numbers/number_token.h"

namespace naroze {
namespace {

constexpr char kEndOfFileByte = 0x1A;

NAROZE_OUT_OF_LINE [[noreturn]] void raiseOutOfMemory() { throw OutOfMemoryFailure{NAROZE_RETURN_ADDRESS()}; }

}  // namespace

bool Console::fillInput() {
    if (endOfInput_) return false;
    if (!inputOpened_) {
        const int code = handles_.openInput();
        if (code != 0) {
            // Only this read ends; the next one tries to open standard input again.
            record(code);
            return false;
        }
        inputOpened_ = true;
    }
    const ConsoleHandles::ReadResult result = handles_.read(input_.data(), input_.size());
    inputPosition_ = 0;
    // After a failed read both position and length are 0, so old bytes are not read again and the
    // next access asks for a new read.
    inputLength_ = result.code == 0 ? result.bytes : 0;
    if (result.code != 0) {
        recordSystemCode(result.code);
        return false;
    }
    if (result.bytes == 0) {
        endOfInput_ = true;
        return false;
    }
    return true;
}

int Console::peek() {
    if (inputPosition_ == inputLength_ && !fillInput()) return kEnd;
    const char c = input_[inputPosition_];
    // 0x1A is not consumed, so later calls meet the end again. The cast keeps byte 0xFF from
    // becoming -1, the value of kEnd.
    return c == kEndOfFileByte ? kEnd : static_cast<unsigned char>(c);
}

double Console::readNumber() {
    int c;
    while ((c = peek()) != kEnd && c <= ' ') advance();
    // End of input before any number yields 0 without recording an error.
    if (c == kEnd) return 0.0;
    char token[kMaxTokenLength];
    std::size_t length = 0;
    // kEnd is below a blank, so it ends the token too. A token that reaches the maximum length is
    // cut there and its remainder stays unread.
    while (length < kMaxTokenLength && (c = peek()) > ' ') {
        token[length++] = static_cast<char>(c);
        advance();
    }
    const std::optional<double> value = numberFromToken({token, length});
    if (!value) {
        record(kCodeInvalidNumber);
        return 0.0;
    }
    return *value;
}

LineText Console::readAnswerLine() {
    LineText text;
    for (;;) {
        if (inputPosition_ == inputLength_ && !fillInput()) break;
        const char* begin = input_.data() + inputPosition_;
        const char* end = input_.data() + inputLength_;
        const char* stop = std::find_if(begin, end, [](char c) { return c == '\n' || c == '\r' || c == kEndOfFileByte; });
        if (!text.append(begin, static_cast<std::size_t>(stop - begin))) {
            text.release();
            raiseOutOfMemory();
        }
        inputPosition_ += static_cast<std::size_t>(stop - begin);
        // The buffer ended before the line did; the next pass refills it and appends the
        // continuation.
        if (stop == end) continue;
        if (*stop != '\r') break;  // a line feed or 0x1A ends the text and stays unread
        // A carriage return is never part of the text; before a line feed it
        // ends the line, and that line feed is left to skipLine.
        advance();
        // Any other byte after the carriage return continues the text, so "A", carriage return,
        // "B" gives "AB".
        if (peek() == '\n') break;
    }
    return text;
}

void Console::skipLine() {
    for (;;) {
        if (inputPosition_ == inputLength_ && !fillInput()) return;
        const char* begin = input_.data() + inputPosition_;
        const char* end = input_.data() + inputLength_;
        const char* stop = std::find_if(begin, end, [](char c) { return c == '\n' || c == kEndOfFileByte; });
        inputPosition_ += static_cast<std::size_t>(stop - begin);
        if (stop == end) continue;
        // The line feed is consumed, but 0x1A is left so that later reads see the end as well.
        if (*stop == '\n') advance();
        return;
    }
}

bool Console::openOutput() {
    if (outputOpened_) return true;
    const ConsoleHandles::OutputOpened opened = handles_.openOutput();
    if (opened.code != 0) {
        // This write is dropped; the next one tries to open standard output again.
        record(opened.code);
        return false;
    }
    outputOpened_ = true;
    outputIsCharacterDevice_ = opened.isCharacterDevice;
    return true;
}

void Console::writeTextFillingTheBuffer(std::string_view text) {
    if (text.empty() || !openOutput()) return;
    while (!text.empty()) {
        // With 120 bytes collected and 20 to add, 8 fill the buffer, it is flushed, and 12 follow.
        // A full buffer is flushed at once, so there is room for at least one byte on every pass.
        const std::size_t n = std::min(text.size(), kOutputBufferSize - outputLength_);
        std::memcpy(output_.data() + outputLength_, text.data(), n);
        outputLength_ += n;
        text.remove_prefix(n);
        if (outputLength_ == kOutputBufferSize) flushOutput();
    }
}

void Console::writeLineEnd() {
    writeText("\r\n");
    // Tested after writeText, because the first write opens the output and finds out what kind of
    // device it is.
    if (outputIsCharacterDevice_) flushOutput();
}

void Console::writeResultLine(std::string_view label, double value) {
    writeText(label);
    writeText(formatFixed(value, 5, 2));
    writeText("m");
    writeLineEnd();
}

// Console has no destructor that does this, so text still collected is lost unless the owner calls
// it.
void Console::flushOutput() {
    if (outputLength_ == 0) return;
    const int code = handles_.write(output_.data(), outputLength_);
    // A failed write loses the collected text.
    outputLength_ = 0;
    if (code != 0) recordSystemCode(code);
}

NAROZE_OUT_OF_LINE void Console::checkIoResult() {
    if (pendingIoCode_ == 0) return;
    const int code = pendingIoCode_;
    // Cleared before the throw, so the same error is not raised again if the console is used
    // afterwards. Being out of line, the function has a return address that lies in the caller,
    // which tells the failed step.
    pendingIoCode_ = 0;
    throw IoFailure{code, NAROZE_RETURN_ADDRESS(), pendingFromSystem_};
}

}  // namespace naroze
