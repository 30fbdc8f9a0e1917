#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "console/console_handles.h"
#include "console/line_text.h"

namespace naroze {

// The console operations of the dialogue. None reports anything itself: a failed
// operation records its code in the pending I/O code, which checkIoResult turns
// into an IoFailure.
class Console {
public:
    static constexpr std::size_t kOutputBufferSize = 128;
    static constexpr std::size_t kInputBufferSize = 65536;

    explicit Console(ConsoleHandles& handles) : handles_(handles) {}
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void writeText(std::string_view text) {
        // The common case, inline so that a literal's bytes are copied without a call.
        if (outputOpened_ && text.size() < kOutputBufferSize - outputLength_) {
            std::memcpy(output_.data() + outputLength_, text.data(), text.size());
            outputLength_ += text.size();
            return;
        }
        writeTextFillingTheBuffer(text);
    }
    void writeLineEnd();
    void writeResultLine(std::string_view label, double value);
    double readNumber();
    LineText readAnswerLine();
    void skipLine();
    void checkIoResult();

    // Hands the collected output over to the operating system.
    void flushOutput();
    int pendingIoCode() const { return pendingIoCode_; }

private:
    static constexpr int kEnd = -1;

    void writeTextFillingTheBuffer(std::string_view text);
    int peek();  // the next byte, or kEnd at end of input (a byte 0x1A included)
    void advance() { ++inputPosition_; }
    bool fillInput();
    bool openOutput();
    void record(int code) {
        pendingIoCode_ = code;
        pendingFromSystem_ = false;
    }
    void recordSystemCode(int code) {
        pendingIoCode_ = code;
        pendingFromSystem_ = true;
    }

    ConsoleHandles& handles_;
    int pendingIoCode_ = 0;
    bool pendingFromSystem_ = false;

    bool inputOpened_ = false;
    bool endOfInput_ = false;  // sticky once a read delivered no bytes
    std::size_t inputPosition_ = 0;
    std::size_t inputLength_ = 0;
    std::array<char, kInputBufferSize> input_;  // not cleared: only bytes read are looked at

    bool outputOpened_ = false;
    bool outputIsCharacterDevice_ = false;
    std::size_t outputLength_ = 0;
    std::array<char, kOutputBufferSize> output_;
};

}  // namespace naroze
