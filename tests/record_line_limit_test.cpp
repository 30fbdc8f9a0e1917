#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "fake_batch_system.h"
#include "records/fields.h"
#include "records/record_stream.h"

namespace naroze::records {
namespace {

using testing_support::FakeBatchSystem;

std::uint64_t digest(std::string_view bytes) {  // FNV-1a
    std::uint64_t h = 14695981039346656037u;
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211u;
    return h;
}

// Answers a line with its length and digest.
class DigestAnswerer : public LineAnswerer {
public:
    LineKind answerLine(std::string_view line, TextBuffer& out) const override {
        appendDecimal(out, line.size());
        out.append(' ');
        appendDecimal(out, digest(line));
        return LineKind::answer;
    }
    void answerHeader(std::string_view, TextBuffer&) const override {}
};

// The same, reading lines up to a limit of its own.
class LongLineDigestAnswerer final : public DigestAnswerer {
public:
    explicit LongLineDigestAnswerer(std::size_t limit) : limit_(limit) {}
    std::size_t maxLineLength() const override { return limit_; }

private:
    std::size_t limit_;
};

// The same, a line longer than the common limit read a piece at a time: of each
// piece it takes all but a few bytes (0 to 6, in turn), which come again, and
// all of one that ends in a CR, which is then no CR LF's.
class PiecewiseDigestAnswerer final : public DigestAnswerer {
public:
    explicit PiecewiseDigestAnswerer(std::size_t limit) : limit_(limit) {}
    std::size_t maxLineLength() const override { return limit_; }
    std::unique_ptr<RecordPieces> recordPieces(std::string_view head, TextBuffer& out) const override {
        if (head.size() < kMaxLineLength || head.find('\n') != std::string_view::npos) return nullptr;
        return std::make_unique<Pieces>(out);
    }

private:
    class Pieces final : public RecordPieces {
    public:
        explicit Pieces(TextBuffer& out) : out_(out) {}
        std::size_t piece(std::string_view bytes) override {
            const std::size_t left = bytes.ends_with('\r') ? 0 : std::min(bytes.size(), std::size_t{calls_++ % 7});
            take(bytes.substr(0, bytes.size() - left));
            return bytes.size() - left;
        }
        LineKind end(std::string_view bytes) override {
            take(bytes);
            appendDecimal(out_, size_);
            out_.append(' ');
            appendDecimal(out_, hash_);
            return LineKind::answer;
        }

    private:
        void take(std::string_view bytes) {
            if (bytes.find('\n') != std::string_view::npos) hash_ = 0;  // a line end never comes in a piece
            for (const char c : bytes) hash_ = (hash_ ^ static_cast<unsigned char>(c)) * 1099511628211u;
            size_ += bytes.size();
        }
        TextBuffer& out_;
        std::uint64_t hash_ = 14695981039346656037u;
        std::size_t size_ = 0;
        unsigned calls_ = 0;
    };
    std::size_t limit_;
};

std::string answerTo(const std::string& line) {
    return std::to_string(line.size()) + " " + std::to_string(digest(line));
}

// A line of bytes that repeat only every 90: a part lost or moved as the
// buffer grows changes its digest.
std::string patterned(std::size_t size, std::size_t seed) {
    std::string line(size, ' ');
    for (std::size_t i = 0; i < size; ++i) line[i] = static_cast<char>('!' + (seed + i) % 90);
    return line;
}

// A program's own limit above the common one: its lines are read however they
// arrive (in reads of the most the buffer takes, in a pipe's pieces, in pieces
// that end anywhere), with LF, CR LF or none at the end, and the lines after a
// long one as before; a longer line is one failed record naming that limit.
TEST(RecordLineLimit, AProgramsOwnLimitHoldsForEveryWayOfReading) {
    constexpr std::size_t kLimit = 5 * kMaxLineLength + 3;  // the buffer grows three times
    const std::string atLimit = patterned(kLimit, 1), over = patterned(kLimit + 1, 2);
    const std::string common = patterned(kMaxLineLength + 1, 3), shortLine = "short";
    const std::string input = common + "\n" + atLimit + "\r\n" + over + "\n" + shortLine + "\n" + over + "\r\n" +
                              atLimit + "\n" + patterned(3 * kLimit, 4) + "\n" + shortLine + "\r\n" + atLimit;
    const std::string tooLong = "ERROR Line too long: over " + std::to_string(kLimit) + " bytes";
    const std::string expected = answerTo(common) + "\n" + answerTo(atLimit) + "\n" + tooLong + "\n" +
                                 answerTo(shortLine) + "\n" + tooLong + "\n" + answerTo(atLimit) + "\n" + tooLong +
                                 "\n" + answerTo(shortLine) + "\n" + answerTo(atLimit) + "\n";
    const std::string messages = "p: (standard input):3: " + tooLong + "\np: (standard input):5: " + tooLong +
                                 "\np: (standard input):7: " + tooLong + "\n";
    const LongLineDigestAnswerer whole(kLimit);
    const PiecewiseDigestAnswerer inPieces(kLimit);
    const LineAnswerer* const answerers[] = {&whole, &inPieces};
    for (const LineAnswerer* answerer : answerers) {
        for (const std::size_t piece : {std::size_t{8} << 20, std::size_t{1} << 16, std::size_t{4093}}) {
            FakeBatchSystem system;
            system.piece = piece;
            system.files["-"] = input;
            EXPECT_EQ(runRecords(RecordOptions{}, "p", *answerer, system), 1) << piece;
            EXPECT_EQ(system.output, expected) << piece;
            EXPECT_EQ(system.errors, messages) << piece;
        }
        FakeBatchSystem system;  // a last line just over the limit
        system.files["-"] = over;
        EXPECT_EQ(runRecords(RecordOptions{}, "p", *answerer, system), 1);
        EXPECT_EQ(system.output, tooLong + "\n");
    }
}

// The size of reads one of which ends just after byte `at`.
std::size_t readsEndingAfter(std::size_t at) {
    if (at == std::string::npos) return 4093;
    std::size_t size = 4093;
    while ((at + 1) % size != 0) --size;
    return size;
}

// A long line read in pieces keeps the line's bytes around it: a byte order
// mark at the input's start (read, not answered, and written once before the
// answers), the header's answer before its record's, a CR LF split between two
// reads.
TEST(RecordLineLimit, ALineReadInPiecesKeepsWhatIsAroundIt) {
    constexpr std::size_t kLimit = 3 * kMaxLineLength;
    const std::string line = patterned(2 * kMaxLineLength + 17, 6);
    const PiecewiseDigestAnswerer inPieces(kLimit);
    struct Case {
        std::string input;
        bool header;
        std::string expected;
    };
    const std::string bom = "\xEF\xBB\xBF", answer = answerTo(line) + "\n";
    const Case cases[] = {
        {bom + line + "\r\nshort", false, bom + answer + answerTo("short") + "\n"},
        {"names\n" + line + "\r\n", true, std::string(1, '\n').append(answer)},
        {bom + "names\r\n" + line, true, bom + "\n" + answer},
    };
    for (const Case& c : cases) {
        for (const std::size_t piece : {readsEndingAfter(c.input.find('\r', kMaxLineLength)), std::size_t{65536}}) {
            FakeBatchSystem system;
            system.piece = piece;
            system.files["-"] = c.input;
            RecordOptions options;
            options.header = c.header;
            EXPECT_EQ(runRecords(options, "p", inPieces, system), 0) << piece;
            EXPECT_EQ(system.output, c.expected) << piece;
        }
    }
}

// A line just over the common limit is one failed record where the program has
// no limit of its own, and the lines after it are read.
TEST(RecordLineLimit, TheCommonLimitHoldsWhereTheProgramHasNoOtherOne) {
    FakeBatchSystem system;
    system.files["-"] = patterned(kMaxLineLength + 1, 5) + "\nshort\n";
    EXPECT_EQ(runRecords(RecordOptions{}, "p", DigestAnswerer(), system), 1);
    EXPECT_EQ(system.output, "ERROR Line too long: over 1048576 bytes\n" + answerTo("short") + "\n");
}

// Answers a line with its digest, failing the lines that begin with 'F'.
class FailingDigestAnswerer final : public DigestAnswerer {
public:
    LineKind answerLine(std::string_view line, TextBuffer& out) const override {
        if (!line.starts_with('F')) return DigestAnswerer::answerLine(line, out);
        out.append("ERROR F ");
        appendDecimal(out, digest(line));
        return LineKind::failed;
    }
};

// Runs of a few long records (polygons of many vertices) are shared with a
// second thread as runs of many short ones are: the answers and the failures'
// line numbers are those of one line at a time, however the input arrives.
TEST(RecordLineLimit, RunsOfLongRecordsGiveTheAnswersOfOneLineAtATime) {
    std::string input, expectedOutput, expectedErrors;
    for (std::size_t i = 1; i <= 700; ++i) {
        std::string line = patterned(700 + 37 * (i % 50), i);
        if (i % 9 == 0) line[0] = 'F';
        input += line + (i % 4 == 0 ? "\r\n" : "\n");
        TextBuffer answer;
        FailingDigestAnswerer().answerLine(line, answer);
        expectedOutput += std::string(answer.view()) + "\n";
        if (line.starts_with('F')) expectedErrors += "p: (standard input):" + std::to_string(i) + ": " + std::string(answer.view()) + "\n";
    }
    for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{1} << 16, std::size_t{4093}}) {
        FakeBatchSystem system;
        system.piece = piece;
        system.files["-"] = input;
        EXPECT_EQ(runRecords(RecordOptions{}, "p", FailingDigestAnswerer(), system), 1) << piece;
        EXPECT_EQ(system.output, expectedOutput) << piece;
        EXPECT_EQ(system.errors, expectedErrors) << piece;
    }
}

}  // namespace
}  // namespace naroze::records
