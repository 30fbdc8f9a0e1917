#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "records/columns.h"
#include "records/text_buffer.h"

namespace naroze::records {

// How records are read and results written.
struct RecordFormat {
    char delimiter = 0;         // 0: any run of blanks and tabs separates fields
    bool decimalComma = false;  // a comma is the decimal point, in and out
    int decimals = 2;           // digits after the point of each result
    bool echo = false;          // the record's fields before the results
    ColumnList columns{};       // the fields that hold the values
};

// The longest line that is read as a record; a longer one is one failed record.
inline constexpr std::size_t kMaxLineLength = std::size_t{1} << 20;

enum class LineKind {
    copied,  // a blank or comment line, written as it is
    answer,  // a record that gave its answer
    failed,  // a record that gave "ERROR " and the cause
    rows,    // a record answered with rows, each with its line end: none, one or many
};

// A long record answered as it is read, a piece at a time: its answer is made
// in the output buffer it was given and stays there, not yet written, until the
// record's end, where its failure takes the answer's place.
class RecordPieces {
public:
    virtual ~RecordPieces() = default;
    // The record's bytes from where the last call stopped (no line end among
    // them): answers what it can and returns how many of them it is done with;
    // the rest come again at the start of the next call, more bytes after them.
    virtual std::size_t piece(std::string_view bytes) = 0;
    // The record's last bytes, those left included: its answer completed, or
    // its failure in the answer's place.
    virtual LineKind end(std::string_view bytes) = 0;
};

// A program's answer to each line of its records. Called from two threads at
// once, so it keeps no state of its own.
class LineAnswerer {
public:
    virtual ~LineAnswerer() = default;
    // Appends the answer to one input line (without its line end) to `out`.
    virtual LineKind answerLine(std::string_view line, TextBuffer& out) const = 0;
    // Appends the header line of the output for the input's header line.
    virtual void answerHeader(std::string_view line, TextBuffer& out) const = 0;
    // The same, for the output's columns where they follow the first record (the
    // line after the header, empty if none): the header is written before it.
    virtual void answerHeaderOf(std::string_view line, std::string_view firstRecord, TextBuffer& out) const {
        static_cast<void>(firstRecord);
        answerHeader(line, out);
    }
    // The longest line this program reads as a record.
    virtual std::size_t maxLineLength() const { return kMaxLineLength; }
    // A record of which the first `head` bytes (a line of the common limit, no
    // line end among them, the header's answer given these alone) are known,
    // to be read a piece at a time with its answer appended to `out` (which no
    // one else touches until the record's end); null to have it read whole.
#if !defined(__EMSCRIPTEN__)  // the page is built for size, and its records are in memory
    virtual std::unique_ptr<RecordPieces> recordPieces(std::string_view head, TextBuffer& out) const {
        static_cast<void>(head);
        static_cast<void>(out);
        return nullptr;
    }
#endif
};

}  // namespace naroze::records
