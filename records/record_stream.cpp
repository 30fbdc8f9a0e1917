#include "records/record_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#if NAROZE_RECORD_THREADS
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#endif

#include "extended/floating_point_mode.h"
#include "records/fields.h"
#include "records/line_ends.h"

namespace naroze::records {
namespace {

constexpr std::size_t kReadBlock = std::size_t{256} << 10;
constexpr std::size_t kOutputBlock = std::size_t{1} << 20;
constexpr std::size_t kErrorBlock = std::size_t{64} << 10;
#if NAROZE_RECORD_THREADS
// Below this many lines, or this many bytes of long records (a polygon's, a
// line's), a second thread costs more than it saves.
constexpr std::size_t kLinesWorthSharing = 2048;
constexpr std::size_t kBytesWorthSharing = std::size_t{64} << 10;
#endif
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
#if defined(__EMSCRIPTEN__)
constexpr bool kReadsPieces = false;  // the page is built for size, and its records are in memory
#else
constexpr bool kReadsPieces = true;  // a long record a piece at a time, where the program reads it so
#endif

#if NAROZE_RECORD_THREADS
// The second thread, one for the process: started at the first shared run and
// kept to the process's end, never joined, so that the thread-local buffers of
// the answers are made once and never torn down (the thread library of the
// MinGW builds frees them twice as a thread ends, a crash now and then).
class SecondThread {
public:
    static SecondThread& instance() {
        static SecondThread* const thread = new SecondThread;  // never destroyed: it may be waiting at exit
        return *thread;
    }
    // Runs `work` there; wait() before anything it uses goes.
    void start(std::function<void()> work) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return !busy_; });
        // The caller waits for the work before what it refers to goes.
        // cppcheck-suppress danglingLifetime
        work_ = std::move(work);
        busy_ = true;
        ready_.notify_one();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return !busy_; });
    }

private:
    SecondThread() { std::thread([this] { loop(); }).detach(); }
    [[noreturn]] void loop() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return static_cast<bool>(work_); });
                work = std::move(work_);
                work_ = nullptr;
            }
            work();
            {
                const std::lock_guard lock(mutex_);
                busy_ = false;
            }
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_, done_;
    std::function<void()> work_;
    bool busy_ = false;
};
#endif

// A failed write of the output: nothing more can be delivered.
struct OutputFailed {};

// The answers to a run of consecutive lines, with the messages of those that failed.
struct Answers {
    TextBuffer output;
    std::string messages;
    std::uint64_t records = 0;
    bool anyFailed = false;

    void clear() {  // the buffers kept, with their room
        output.clear();
        messages.clear();
        records = 0;
        anyFailed = false;
    }
};

void appendMessage(std::string& messages, std::string_view program, std::string_view name, std::uint64_t lineNumber,
                   std::string_view text, std::string_view lineEnd) {
    messages += program;
    messages += ": ";
    messages += name;
    messages += ':';
    messages += std::to_string(lineNumber);
    messages += ": ";
    messages += text;
    messages += lineEnd;
}

struct LinesContext {
    const LineAnswerer& answerer;
    const RecordFormat& format;
    std::string_view program;
    std::string_view name;
    std::string_view lineEnd;
};

// The limit is of the line without its line end, however the line arrives.
bool withinLimit(std::string_view line, std::size_t maxLineLength) {
    return line.size() - (line.ends_with('\r') ? 1 : 0) <= maxLineLength;
}

// A line is answered without the CR of a CR LF line end.
std::string_view withoutCarriageReturn(std::string_view line) {
    return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
}

// A failed record's row may begin with the record's fields: the message is its error.
std::string_view errorOf(std::string_view row) {
    if (row.starts_with("ERROR")) return row;
    const std::size_t at = row.rfind("ERROR ");
    return at == std::string_view::npos ? row : row.substr(at);
}

void answerLines(const std::string_view* lines, std::size_t count, std::uint64_t firstNumber,
                 const LinesContext& context, Answers& answers) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t start = answers.output.size();
        const LineKind kind = context.answerer.answerLine(lines[i], answers.output);
        if (kind != LineKind::copied) ++answers.records;
        if (kind == LineKind::failed) {
            answers.anyFailed = true;
            appendMessage(answers.messages, context.program, context.name, firstNumber + i,
                          errorOf(answers.output.since(start)), context.lineEnd);
            if (context.format.echo) echoFailedRecord(answers.output, start, lines[i], context.format);
        }
        if (kind == LineKind::rows) continue;  // each row has its line end
        if (context.lineEnd.size() == 1) {
            answers.output.append(context.lineEnd[0]);  // no call for one byte
        } else {
            answers.output.append(context.lineEnd);
        }
    }
}

// The bytes of an input being read, grown by doubling for a line longer than
// the buffer, up to the longest line and a read. Grown in place where the system
// can (a large block's pages are moved, not copied).
class ReadBuffer {
public:
    explicit ReadBuffer(std::size_t size) : bytes_(allocate(nullptr, size)), size_(size) {}

    char* data() { return bytes_.get(); }
    std::size_t size() const { return size_; }
    void grow(std::size_t most) {
        if (size_ >= most) return;
        const std::size_t size = std::min(most, 2 * size_);
        bytes_.reset(allocate(bytes_.release(), size));
        size_ = size;
    }

private:
    struct Free {
        void operator()(char* bytes) const { std::free(bytes); }
    };
    static char* allocate(char* bytes, std::size_t size) {
        void* const grown = std::realloc(bytes, size);
        if (grown == nullptr) {
            std::free(bytes);
            throw std::bad_alloc();
        }
        return static_cast<char*>(grown);
    }

    std::unique_ptr<char, Free> bytes_;
    std::size_t size_;
};

class Run {
public:
    Run(const RecordOptions& options, std::string_view program, const LineAnswerer& answerer, RecordSystem& system)
        : options_(options),
          program_(program),
          answerer_(answerer),
          system_(system),
          lineEnd_(system.lineEnd()),
          errorIsTerminal_(system.errorIsTerminal()),
          maxLineLength_(answerer.maxLineLength()) {
        out_.reserve(kOutputBlock + kReadBlock);  // grown once, not by doubling through the first block
    }

    int all() {
        std::vector<std::string> inputs = options_.inputs;
        if (inputs.empty()) inputs.emplace_back("-");
        measureTotal(inputs);
        started_ = system_.seconds();
        try {
            for (const std::string& name : inputs) {
                file(name);
                writeHeldHeader({});
                firstInput_ = false;
            }
            flushOutput();
        } catch (const OutputFailed&) {
            clearProgress();
            if (outputCode_ == EPIPE) {  // no one reads any more: stop quietly
                flushErrors();
                return system_.readerGone();
            }
            errors_ += program_;
            errors_ += ": cannot write the output: ";
            errors_ += system_.describe(outputCode_);
            errors_ += lineEnd_;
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
        RecordSystem::Opened opened = system_.open(name);
        if (!opened.stream) {
            unreadable(opened.code);
            return;
        }
        lineNumber_ = 0;
        wholeRecord_ = false;
        // Only the bytes read are looked at: the buffer is left unfilled. It holds
        // a line of the common limit and a read, and grows only for a longer line.
        ReadBuffer buffer(std::min(maxLineLength_, kMaxLineLength) + kReadBlock);
        std::vector<std::string_view> lines;
        std::size_t begin = 0, end = 0;
        std::size_t searched = 0;  // the bytes from begin on that hold no line end
        bool discarding = false;   // within a line too long to be a record
        for (;;) {
            lines.clear();
            // Only the bytes read since the last look: a line that arrives in
            // many small pieces is not searched again for each.
            const std::size_t from = begin + searched;
            forEachLineEnd(buffer.data() + from, end - from, [&](std::size_t offset) {
                const std::size_t lineEnd = from + offset;
                const std::string_view line(buffer.data() + begin, lineEnd - begin);
                if (kReadsPieces && pieces_) {
                    endPieces(line);
                } else if (!discarding && withinLimit(line, maxLineLength_)) {
                    lines.push_back(withoutCarriageReturn(line));
                } else if (!discarding) {  // the lines before it come first
                    answer(lines);
                    lines.clear();
                    tooLong();
                }
                discarding = false;
                wholeRecord_ = false;
                begin = lineEnd + 1;
            });
            searched = end - begin;
            answer(lines);
            // A long record's first bytes are the common limit's, a byte order mark besides.
            if (kReadsPieces && !discarding && !wholeRecord_ && end - begin >= kMaxLineLength + kByteOrderMark.size()) {
                begin += readPieces(std::string_view(buffer.data() + begin, end - begin), discarding);
                searched = end - begin;
            }
            // A line end of CR LF may still come: only a longer piece is surely too long.
            if (!discarding && !pieces_ && end - begin > maxLineLength_ + 1) {
                tooLong();
                discarding = true;
            }
            if (discarding) {
                begin = end;
                searched = 0;
            }
            // A line that arrives in small pieces is not moved again for each.
            if (begin != 0) {
                std::memmove(buffer.data(), buffer.data() + begin, end - begin);
                end -= begin;
                begin = 0;
            }
            if (buffer.size() - end < kReadBlock) buffer.grow(maxLineLength_ + kReadBlock);
            // A read at most as long as one into the common buffer: the answers
            // held before a flush are no more after a long line.
            const std::size_t room = std::min(buffer.size() - end, kMaxLineLength + kReadBlock);
            const InputStream::ReadResult r = opened.stream->read(buffer.data() + end, room);
            if (r.code != 0) {
                dropPieces();
                unreadable(r.code);
                return;
            }
            if (r.bytes == 0) {
                const std::string_view last(buffer.data(), end);  // a last line without a line end
                if (kReadsPieces && pieces_) {
                    endPieces(last);
                } else if (end > 0 && !discarding && withinLimit(last, maxLineLength_)) {
                    lines.assign(1, withoutCarriageReturn(last));
                    answer(lines);
                } else if (end > 0 && !discarding) {
                    tooLong();
                }
                return;
            }
            end += r.bytes;
            read_ += r.bytes;
        }
    }

    // A long record's bytes so far, read a piece at a time where the program can,
    // its answer held until its end: returns the bytes done with. A trailing CR
    // waits, as the LF of a CR LF may follow it.
    std::size_t readPieces(std::string_view bytes, bool& discarding) {
        std::size_t done = 0;
        if (!pieces_) {
            if (!startPieces(bytes)) return 0;
            done = std::exchange(piecesRead_, 0);  // a byte order mark, read, not answered
        }
        if (bytes.size() - done > 1) done += pieces_->piece(bytes.substr(done, bytes.size() - done - 1));
        piecesRead_ += done;
        if (piecesRead_ + (bytes.size() - done) > maxLineLength_ + 1) {
            dropPieces();
            tooLong();
            discarding = true;
        }
        return done;
    }

    bool startPieces(std::string_view head) {
        // A header is not a record; its answer waits for the record after it.
        if (lineNumber_ == 0 && options_.header) return !(wholeRecord_ = true);
        const bool marked = lineNumber_ == 0 && head.starts_with(kByteOrderMark);
        if (marked) head.remove_prefix(kByteOrderMark.size());
        flushOutput();  // the answers before it are written; its own is held
#if !defined(__EMSCRIPTEN__)
        pieces_ = answerer_.recordPieces(head, out_);
#endif
        if (!pieces_) return !(wholeRecord_ = true);
        // A line too long to be a record leaves no byte order mark, as its answer is none.
        droppedFrom_ = out_.size();
        if (marked && firstInput_) out_.append(kByteOrderMark);
        writeHeldHeader(head);
        piecesStart_ = out_.size();
        if (!marked) droppedFrom_ = piecesStart_;
        piecesRead_ = marked ? kByteOrderMark.size() : 0;
        return true;
    }

    // The record's end, `line` its bytes from the last piece on.
    void endPieces(std::string_view line) {
        if (piecesRead_ + withoutCarriageReturn(line).size() > maxLineLength_) {
            dropPieces();
            tooLong();
            return;
        }
        std::unique_ptr<RecordPieces> pieces = std::move(pieces_);
        const LineKind kind = pieces->end(withoutCarriageReturn(line));
        ++lineNumber_;
        if (kind != LineKind::copied) ++records_;
        if (kind == LineKind::failed) {
            anyFailed_ = true;
            appendMessage(errors_, program_, name_, lineNumber_, errorOf(out_.since(piecesStart_)), lineEnd_);
        }
        if (kind != LineKind::rows) out_.append(lineEnd_);
        if (out_.size() >= kOutputBlock) flushOutput();
        if (errors_.size() >= kErrorBlock) flushErrors();
        progress();
    }

    // A record given up: its answer so far taken back.
    void dropPieces() {
        if (!kReadsPieces || !pieces_) return;
        pieces_.reset();
        out_.truncate(droppedFrom_);
    }

    // Answers the lines in order; a long run is shared with a second thread,
    // each half into answers of its own, joined in order.
    void answer(std::vector<std::string_view>& lines) {
        std::size_t first = 0;
        if (lineNumber_ == 0 && !lines.empty()) {
            std::string_view head = lines[0];
            if (head.starts_with(kByteOrderMark)) {
                head.remove_prefix(kByteOrderMark.size());
                // A spreadsheet reads the output's text as the input's.
                if (firstInput_) out_.append(kByteOrderMark);
            }
            if (options_.header) {
                lineNumber_ = 1;
                heldHeader_.assign(head);
                headerHeld_ = true;
                first = 1;
            } else {
                lines[0] = head;
            }
        }
        if (first < lines.size()) writeHeldHeader(lines[first]);
        const std::size_t count = lines.size() - first;
        if (count == 0) return;
        const std::string_view* rest = lines.data() + first;
        const LinesContext context{answerer_, options_.format, program_, name_, lineEnd_};
        // The first half is written straight after the output so far; the second
        // half's buffer is kept from run to run, grown once.
        Answers own;
        own.output = std::move(out_);
        Answers& shared = shared_;
        shared.clear();
#if NAROZE_RECORD_THREADS
        const std::size_t bytes =
            count == 0 ? 0 : static_cast<std::size_t>(rest[count - 1].data() + rest[count - 1].size() - rest[0].data());
        const bool worth = count >= kLinesWorthSharing || (count >= 2 && bytes >= kBytesWorthSharing);
        const std::size_t half = shareWork() && worth ? count / 2 : count;
        std::exception_ptr sharedFailure;
        // Waited for however this thread's half ends: the second half reads the lines and writes `shared`.
        struct Waited {
            SecondThread* thread = nullptr;
            ~Waited() {
                if (thread != nullptr) thread->wait();
            }
        } second;
        if (half < count) {
            second.thread = &SecondThread::instance();
            second.thread->start([&] {
                try {
                    setFloatingPointMode();  // a thread's mode is its own
                    answerLines(rest + half, count - half, lineNumber_ + half + 1, context, shared);
                } catch (...) {
                    sharedFailure = std::current_exception();
                }
            });
        }
        answerLines(rest, half, lineNumber_ + 1, context, own);
        if (second.thread != nullptr) second.thread->wait();
        second.thread = nullptr;
        if (sharedFailure) std::rethrow_exception(sharedFailure);
#else
        answerLines(rest, count, lineNumber_ + 1, context, own);
#endif
        lineNumber_ += count;
        out_ = std::move(own.output);
        takeCounts(own);
        take(shared);
        progress();
    }

    static bool shareWork() {
#if NAROZE_RECORD_THREADS
        static const bool twoOrMore = std::thread::hardware_concurrency() >= 2;
        return twoOrMore;
#else
        return false;
#endif
    }

    void take(const Answers& answers) {
        out_.append(answers.output.view());
        takeCounts(answers);
    }

    void takeCounts(const Answers& answers) {
        errors_ += answers.messages;
        records_ += answers.records;
        anyFailed_ = anyFailed_ || answers.anyFailed;
        if (out_.size() >= kOutputBlock) flushOutput();
        if (errors_.size() >= kErrorBlock) flushErrors();
    }

    // The header line's answer, once the line after it is known (or that there is none).
    void writeHeldHeader(std::string_view next) {
        if (!headerHeld_) return;
        headerHeld_ = false;
        answerer_.answerHeaderOf(heldHeader_, next, out_);
        out_.append(lineEnd_);
    }

    void tooLong() {
        writeHeldHeader({});
        ++lineNumber_;
        ++records_;
        anyFailed_ = true;
        const std::string message = "ERROR Line too long: over " + std::to_string(maxLineLength_) + " bytes";
        out_.append(message);
        out_.append(lineEnd_);
        appendMessage(errors_, program_, name_, lineNumber_, message, lineEnd_);
    }

    void unreadable(int code) {
        unreadable_ = true;
        errors_ += program_;
        errors_ += ": ";
        errors_ += name_;
        errors_ += ": ";
        errors_ += system_.describe(code);
        errors_ += lineEnd_;
    }

    void flushOutput() {
        if (out_.empty()) return;
        outputCode_ = system_.writeOutput(out_.view().data(), out_.size());
        out_.clear();
        if (outputCode_ != 0) throw OutputFailed{};
    }

    void flushErrors() {
        if (errors_.empty()) return;
        clearProgress();
        system_.writeError(errors_);
        errors_.clear();
    }

    // Only on a terminal, and only when the work lasts more than a second: never
    // on the page, whose errors are no terminal.
    void progress() {
#if !defined(__EMSCRIPTEN__)
        if (!errorIsTerminal_) return;
        const double now = system_.seconds();
        const double elapsed = now - started_;
        if (elapsed < 1.0 || now - lastProgress_ < 0.25) return;
        lastProgress_ = now;
        flushErrors();
        // Without printf, which would be most of the page's code.
        const auto rate = static_cast<std::uint64_t>(static_cast<double>(records_) / elapsed);
        std::string shown = "\r";
        shown += std::to_string(records_);
        shown += " records, ";
        if (totalKnown_ && total_ > 0) {
            const double share = static_cast<double>(read_) / static_cast<double>(total_);
            shown += std::to_string(static_cast<unsigned>(100.0 * share));
            shown += "% read, ";
        }
        shown += std::to_string(rate);
        shown += " records/s";
        const std::size_t visible = shown.size() - 1;
        if (visible < progressShown_) shown.append(progressShown_ - visible, ' ');  // over the longer last one
        progressShown_ = visible;
        system_.writeError(shown);
#endif
    }

    void clearProgress() {
#if !defined(__EMSCRIPTEN__)
        if (progressShown_ == 0) return;
        std::string blank = "\r";
        blank.append(progressShown_, ' ');
        blank += '\r';
        progressShown_ = 0;
        system_.writeError(blank);
#endif
    }

    const RecordOptions& options_;
    std::string_view program_;
    const LineAnswerer& answerer_;
    RecordSystem& system_;
    std::string_view lineEnd_;
    bool errorIsTerminal_ = false;
    std::size_t maxLineLength_;
    TextBuffer out_;
    Answers shared_;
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
    bool firstInput_ = true;
    bool headerHeld_ = false;  // the header line read, its answer not yet written
    std::unique_ptr<RecordPieces> pieces_;  // the long record being read a piece at a time
    std::size_t piecesStart_ = 0;           // where its answer begins in out_
    std::size_t droppedFrom_ = 0;           // what a line too long takes back
    std::size_t piecesRead_ = 0;            // its bytes done with
    bool wholeRecord_ = false;              // the long record being read is read whole
    std::string heldHeader_;
    double started_ = 0;
#if !defined(__EMSCRIPTEN__)
    double lastProgress_ = 0;
    std::size_t progressShown_ = 0;  // characters of the progress line on the terminal
#endif
};

}  // namespace

int runRecords(const RecordOptions& options, std::string_view program, const LineAnswerer& answerer,
               RecordSystem& system) {
    return Run(options, program, answerer, system).all();
}

}  // namespace naroze::records
