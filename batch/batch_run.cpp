#include "batch/batch_run.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "batch/record.h"

namespace naroze::batch {
namespace {

constexpr std::size_t kReadBlock = std::size_t{256} << 10;
constexpr std::size_t kOutputBlock = std::size_t{1} << 20;
constexpr std::size_t kErrorBlock = std::size_t{64} << 10;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kProgram = "naroze-batch: ";

// A failed write of the output: nothing more can be delivered.
struct OutputFailed {};

class Run {
public:
    Run(const Options& options, BatchSystem& system) : options_(options), system_(system) {
        out_.reserve(kOutputBlock + kMaxLineLength + 256);
        lineEnd_ = system.lineEnd();
        errorIsTerminal_ = system.errorIsTerminal();
    }

    int all() {
        std::vector<std::string> inputs = options_.inputs;
        if (inputs.empty()) inputs.emplace_back("-");
        measureTotal(inputs);
        started_ = system_.seconds();
        try {
            for (const std::string& name : inputs) file(name);
            flushOutput();
        } catch (const OutputFailed&) {
            clearProgress();
            errors_ += kProgram;
            errors_ += "cannot write the output: ";
            errors_ += system_.describe(outputCode_);
            errors_ += '\n';
            flushErrors();
            return 1;
        }
        clearProgress();
        flushErrors();
        if (unreadable_) return 2;
        return anyFailed_ ? 1 : 0;
    }

private:
    void measureTotal(const std::vector<std::string>& inputs) {
        totalKnown_ = true;
        for (const std::string& name : inputs) {
            const std::optional<std::uint64_t> size = system_.sizeOf(name);
            if (!size) totalKnown_ = false;
            total_ += size.value_or(0);
        }
    }

    void file(const std::string& name) {
        name_ = name == "-" ? "(standard input)" : name;
        BatchSystem::Opened opened = system_.open(name);
        if (!opened.stream) {
            unreadable(opened.code);
            return;
        }
        lineNumber_ = 0;
        std::vector<char> buffer(kMaxLineLength + kReadBlock);
        std::size_t begin = 0, end = 0;
        bool discarding = false;  // within a line too long to be a record
        for (;;) {
            while (const void* found = std::memchr(buffer.data() + begin, '\n', end - begin)) {
                const std::size_t lineEnd = static_cast<std::size_t>(static_cast<const char*>(found) - buffer.data());
                if (!discarding) line({buffer.data() + begin, lineEnd - begin});
                discarding = false;
                begin = lineEnd + 1;
            }
            if (!discarding && end - begin >= kMaxLineLength) {
                tooLong();
                discarding = true;
            }
            if (discarding) begin = end;
            std::memmove(buffer.data(), buffer.data() + begin, end - begin);
            end -= begin;
            begin = 0;
            const InputStream::ReadResult r = opened.stream->read(buffer.data() + end, buffer.size() - end);
            if (r.code != 0) {
                unreadable(r.code);
                return;
            }
            if (r.bytes == 0) {
                if (end > 0 && !discarding) line({buffer.data(), end});  // a last line without a line end
                return;
            }
            end += r.bytes;
            read_ += r.bytes;
        }
    }

    void line(std::string_view text) {
        ++lineNumber_;
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (lineNumber_ == 1 && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
        const std::size_t start = out_.size();
        if (lineNumber_ == 1 && options_.header) {
            answerHeader(text, options_.format, out_);
        } else {
            const LineKind kind = answerLine(text, options_.format, out_);
            if (kind != LineKind::copied) ++records_;
            if (kind == LineKind::failed) failed({out_.data() + start, out_.size() - start});
        }
        endLine();
    }

    void tooLong() {
        ++lineNumber_;
        ++records_;
        const std::size_t start = out_.size();
        out_ += "ERROR Line too long: over ";
        out_ += std::to_string(kMaxLineLength);
        out_ += " bytes";
        failed({out_.data() + start, out_.size() - start});
        endLine();
    }

    void endLine() {
        out_ += lineEnd_;
        if (out_.size() >= kOutputBlock) flushOutput();
        if ((lineNumber_ & 0xFFF) == 0) progress();
    }

    void failed(std::string_view message) {
        anyFailed_ = true;
        errors_ += kProgram;
        errors_ += name_;
        errors_ += ':';
        errors_ += std::to_string(lineNumber_);
        errors_ += ": ";
        errors_ += message;
        errors_ += '\n';
        if (errors_.size() >= kErrorBlock) flushErrors();
    }

    void unreadable(int code) {
        unreadable_ = true;
        errors_ += kProgram;
        errors_ += name_;
        errors_ += ": ";
        errors_ += system_.describe(code);
        errors_ += '\n';
    }

    void flushOutput() {
        if (out_.empty()) return;
        outputCode_ = system_.writeOutput(out_.data(), out_.size());
        out_.clear();
        if (outputCode_ != 0) throw OutputFailed{};
    }

    void flushErrors() {
        if (errors_.empty()) return;
        if (progressShown_ != 0) clearProgress();
        system_.writeError(errors_);
        errors_.clear();
    }

    // Only on a terminal, and only when the work lasts more than a second.
    void progress() {
        if (!errorIsTerminal_) return;
        const double now = system_.seconds();
        const double elapsed = now - started_;
        if (elapsed < 1.0 || now - lastProgress_ < 0.25) return;
        lastProgress_ = now;
        flushErrors();
        char text[160];
        int length;
        const auto rate = static_cast<unsigned long long>(static_cast<double>(records_) / elapsed);
        if (totalKnown_ && total_ > 0) {
            const auto percent = static_cast<unsigned>(100.0 * static_cast<double>(read_) / static_cast<double>(total_));
            length = std::snprintf(text, sizeof text, "\r%llu records, %u%% read, %llu records/s",
                                   static_cast<unsigned long long>(records_), percent, rate);
        } else {
            length = std::snprintf(text, sizeof text, "\r%llu records, %llu records/s",
                                   static_cast<unsigned long long>(records_), rate);
        }
        std::string shown(text, static_cast<std::size_t>(length));
        const std::size_t visible = shown.size() - 1;
        if (visible < progressShown_) shown.append(progressShown_ - visible, ' ');  // over the longer last one
        progressShown_ = visible;
        system_.writeError(shown);
    }

    void clearProgress() {
        if (progressShown_ == 0) return;
        std::string blank = "\r";
        blank.append(progressShown_, ' ');
        blank += '\r';
        progressShown_ = 0;
        system_.writeError(blank);
    }

    const Options& options_;
    BatchSystem& system_;
    std::string_view lineEnd_;
    bool errorIsTerminal_ = false;
    std::string out_;
    std::string errors_;
    int outputCode_ = 0;
    std::string name_;
    std::uint64_t lineNumber_ = 0;
    std::uint64_t records_ = 0;
    std::uint64_t read_ = 0;
    std::uint64_t total_ = 0;
    bool totalKnown_ = false;
    bool anyFailed_ = false;
    bool unreadable_ = false;
    double started_ = 0;
    double lastProgress_ = 0;
    std::size_t progressShown_ = 0;  // characters of the progress line on the terminal
};

}  // namespace

int runBatch(const Options& options, BatchSystem& system) { return Run(options, system).all(); }

}  // namespace naroze::batch
