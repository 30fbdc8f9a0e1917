#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/console_handles.h"

namespace naroze::testing_support {

// Standard handles in memory: the input comes in the given chunks (one per read
// call, as a terminal delivers lines), every write call is kept apart, and any
// call can be made to fail.
class FakeHandles : public ConsoleHandles {
public:
    std::vector<std::string> inputChunks;
    bool outputIsCharacterDevice = false;
    int inputOpenCode = 0;                 // the code openInput returns
    int outputOpenCode = 0;                // the code openOutput returns
    int readFailureCode = 0;               // the code of every read, when not 0
    int writeFailureCode = 0;              // the code of the write call numbered failingWrite
    int failingWrite = -1;                 // counted from 0; -1 for none
    bool codesMatchReportTexts = true;     // as on Windows; false as on Linux

    std::vector<std::string> writes;       // each successful write call
    std::string standardError;
    int readCalls = 0;
    int openInputCalls = 0;
    int openOutputCalls = 0;
    int writeCalls = 0;

    // The input delivered `piece` bytes a read.
    void inputInPieces(const std::string& input, std::size_t piece) {
        for (std::size_t i = 0; i < input.size(); i += piece) inputChunks.push_back(input.substr(i, piece));
    }

    std::string output() const {
        std::string all;
        for (const std::string& w : writes) all += w;
        return all;
    }

    int openInput() override {
        ++openInputCalls;
        return inputOpenCode;
    }
    ReadResult read(char* buffer, std::size_t size) override {
        ++readCalls;
        if (readFailureCode != 0) return {0, readFailureCode};
        if (next_ >= inputChunks.size()) return {0, 0};
        std::string& chunk = inputChunks[next_];
        std::size_t n = chunk.size() < size ? chunk.size() : size;
        chunk.copy(buffer, n);
        chunk.erase(0, n);
        if (chunk.empty()) ++next_;
        return {n, 0};
    }
    OutputOpened openOutput() override {
        ++openOutputCalls;
        return {outputOpenCode, outputIsCharacterDevice};
    }
    int write(const char* data, std::size_t size) override {
        const int call = writeCalls++;
        if (call == failingWrite) return writeFailureCode;
        writes.emplace_back(data, size);
        return 0;
    }
    void writeError(std::string_view text) override { standardError.append(text); }
    bool systemCodesMatchReportTexts() override { return codesMatchReportTexts; }
    std::string executableFileName() override { return "naroze"; }
    std::uintptr_t imageBase() override { return 0; }

private:
    std::size_t next_ = 0;
};

}  // namespace naroze::testing_support
