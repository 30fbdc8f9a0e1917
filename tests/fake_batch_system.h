#pragma once

#include <map>
#include <memory>
#include <string>

#include "records/record_system.h"

namespace naroze::testing_support {

// Files and streams in memory: named inputs read `piece` bytes a call (as a pipe
// delivers them), a clock that moves a set step at every look, any write can fail.
class FakeBatchSystem : public records::RecordSystem {
public:
    std::map<std::string, std::string> files;  // "-" is standard input
    std::map<std::string, int> readFailures;   // a name whose first read fails with the code
    std::size_t piece = 1 << 16;
    int writeFailureCode = 0;  // for every write of the output, when not 0
    bool terminal = false;
    double clockStep = 0;  // seconds that pass at every look at the clock
    std::string lineEndText = "\n";

    std::string output;
    std::string errors;
    int outputWrites = 0;

    Opened open(const std::string& name) override {
        if (auto failure = readFailures.find(name); failure != readFailures.end()) {
            return {std::make_unique<Stream>("", piece, failure->second), 0};
        }
        auto file = files.find(name);
        if (file == files.end()) return {nullptr, 2};
        return {std::make_unique<Stream>(file->second, piece, 0), 0};
    }
    std::optional<std::uint64_t> sizeOf(const std::string& name) override {
        auto file = files.find(name);
        if (file == files.end() || name == "-") return std::nullopt;
        return file->second.size();
    }
    int writeOutput(const char* data, std::size_t size) override {
        ++outputWrites;
        if (writeFailureCode != 0) return writeFailureCode;
        output.append(data, size);
        return 0;
    }
    void writeError(std::string_view text) override { errors += text; }
    bool errorIsTerminal() override { return terminal; }
    std::string describe(int code) override { return "error " + std::to_string(code); }
    double seconds() override { return now += clockStep; }
    std::string_view lineEnd() override { return lineEndText; }
    int readerGone() override {
        ++readersGone;
        return 141;
    }
    int readersGone = 0;

private:
    class Stream : public records::InputStream {
    public:
        Stream(std::string text, std::size_t piece, int code) : text_(std::move(text)), piece_(piece), code_(code) {}
        ReadResult read(char* buffer, std::size_t size) override {
            if (code_ != 0) return {0, code_};
            const std::size_t n = std::min({size, piece_, text_.size() - position_});
            text_.copy(buffer, n, position_);
            position_ += n;
            return {n, 0};
        }

    private:
        std::string text_;
        std::size_t piece_;
        int code_;
        std::size_t position_ = 0;
    };

    double now = 0;
};

}  // namespace naroze::testing_support
