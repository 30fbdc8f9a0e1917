#include "sheets_tool/line_pieces.h"

#include <cstddef>
#include <optional>
#include <vector>

#include "records/fields.h"
#include "sheets/sheet_line.h"
#include "sheets_tool/crossing_writer.h"
#include "sheets_tool/line_records.h"

namespace naroze::sheets_tool {
namespace {

using records::FieldFault;
using records::kQuoteFaults;
using records::kUnclosedQuote;
using records::LineKind;
using records::RecordFormat;
using records::TextBuffer;

// The bytes split at a time: their fields and numbers are few enough to keep.
constexpr std::size_t kPieceLength = std::size_t{64} << 10;
// A record read in pieces has at least this many fields in its head: a line of
// four vertices, never a segment nor too few fields.
constexpr std::size_t kFieldsInHead = 8;

// Where the last field separator in `bytes` is (a blank or tab between blank-
// separated fields, else the delimiter), npos for none.
std::size_t lastSeparator(std::string_view bytes, char delimiter) {
    return delimiter == 0 ? bytes.find_last_of(" \t") : bytes.rfind(delimiter);
}

// The fields of `text` (all of them, empty ones too) in `fields`, grown as
// needed, and what splitFields returns for them.
std::size_t splitAll(std::string_view text, char delimiter, std::vector<std::string_view>& fields) {
    if (fields.empty()) fields.resize(kPieceLength / 8);
    for (;;) {
        const std::size_t result = records::splitFields(text, delimiter, fields.data(), fields.size() - 1);
        // Fewer than it keeps: every one kept and counted, the padding too.
        if ((result & ~kQuoteFaults) + 1 < fields.size()) return result;
        fields.resize(2 * fields.size());
    }
}

class LinePieces final : public records::RecordPieces {
public:
    LinePieces(const RecordFormat& format, sheets::Scale scale, bool numbered, TextBuffer& out)
        : format_(format), scale_(scale), out_(out), start_(out.size()), writer_(format, out, numbered) {}

    std::size_t piece(std::string_view bytes) override {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const std::size_t rest = bytes.size() - done;
            std::size_t used = fieldsOf(bytes.substr(done, rest < kPieceLength ? rest : kPieceLength));
            // A field longer than a piece, most often a quoted one: all that is here.
            if (used == 0 && rest > kPieceLength) used = fieldsOf(bytes.substr(done));
            if (used == 0) break;
            done += used;
        }
        return done;
    }

    LineKind end(std::string_view bytes) override {
        bytes.remove_prefix(piece(bytes));
        if (!quoteFault_) take(splitAll(bytes, format_.delimiter, fields_));  // the line's end ends its last field
        return finish();
    }

private:
    // The whole fields of `bytes` up to its last separator taken: returns the
    // bytes done with, the separator after them included.
    std::size_t fieldsOf(std::string_view bytes) {
        if (quoteFault_) return bytes.size();  // nothing after it counts
        std::size_t cut = lastSeparator(bytes, format_.delimiter);
        if (cut == std::string_view::npos) return 0;
        std::size_t result = splitAll(bytes.substr(0, cut), format_.delimiter, fields_);
        if ((result & kUnclosedQuote) != 0) {
            // A separator within a quoted field: the fields before that one are whole.
            result &= ~kQuoteFaults;
            if (result == 0) return 0;
            const std::string_view last = fields_[result - 1];
            cut = static_cast<std::size_t>(last.data() + last.size() - bytes.data());
            if (format_.delimiter != 0) cut = bytes.find(format_.delimiter, cut);
        }
        take(result);
        return cut + 1;
    }

    // The fields split, `result` of the split.
    void take(std::size_t result) {
        const std::size_t count = result & ~kQuoteFaults;
        if (count != 0) readFields(count);
        if ((result & kQuoteFaults) != 0) quoteFault_ = fieldsSeen_ | (result & kQuoteFaults);
        if (!numberFault_ && !zoneFault_) walkRun();
    }

    void readFields(std::size_t count) {
        // Most often every field a number, read at once; any other field one at a time.
        const std::size_t held = run_.size();
        if (!numberFault_ && emptyFields_ == 0) {
            run_.resize(held + count);
            scratch_.clear();
            if (records::readNumberFields(fields_.data(), count, format_, run_.data() + held, scratch_)) {
                fieldsSeen_ += count;
                fieldCount_ = fieldsSeen_;
                if (zoneFault_) run_.clear();
                return;
            }
            run_.resize(held);
        }
        for (std::size_t i = 0; i < count; ++i) readField(fields_[i]);
    }

    void readField(std::string_view field) {
        const std::size_t index = fieldsSeen_++;
        if (field.empty()) {  // a delimited row's padding, unless a field follows
            if (emptyFields_++ == 0) firstEmpty_ = index;
            return;
        }
        fieldCount_ = index + 1;
        if (emptyFields_ != 0) {
            emptyFields_ = 0;
            failNumber(FieldFault::empty, firstEmpty_);
        }
        if (numberFault_) return;
        double value;
        const FieldFault fault = records::readNumberField(field, format_.decimalComma, value);
        if (fault != FieldFault::none) {
            failNumber(fault, index);
        } else if (!zoneFault_) {
            run_.push_back(value);
        }
    }

    // The first field that is no number, as the whole line's reading names it.
    void failNumber(FieldFault fault, std::size_t index) {
        if (numberFault_) return;
        numberFault_ = true;
        fault_.clear();  // before a vertex's failure
        records::appendFieldFault(fault_, fault, index);
        if (fault == FieldFault::overflow) {
            fault_.append(" in field ");
            records::appendDecimal(fault_, index + 1);
        }
        run_.clear();
    }

    // The segments of the run's vertices walked, each vertex's zone checked first;
    // the run's last vertex and a number without its pair kept for the next run.
    void walkRun() {
        const std::size_t vertices = run_.size() / 2;
        for (; checked_ < vertices; ++checked_) {
            const double x = run_[2 * checked_], y = run_[2 * checked_ + 1];
            const std::optional<int> zone = sheets::zoneOf(x, y);
            if (!zone || (zone_ && *zone != *zone_)) {
                vertexZone(x, y, firstVertex_ + checked_, zone_, fault_);
                zoneFault_ = true;
                run_.clear();
                return;
            }
            if (!walk_) {
                zone_ = zone;
                first_[0] = run_[0], first_[1] = run_[1];
                walk_.emplace(*zone, scale_, writer_);
            }
        }
        if (vertices == 0) return;
        walk_->walk(run_.data(), vertices, firstVertex_);
        run_.erase(run_.begin(), run_.end() - static_cast<std::ptrdiff_t>(2 + run_.size() % 2));
        firstVertex_ += vertices - 1;
        checked_ = 1;
    }

    // The failures in the order the whole line's reading finds them: a quote,
    // the count of fields, a field that is no number, a vertex.
    LineKind finish() {
        if (!quoteFault_ && fieldCount_ % 2 == 0 && !numberFault_ && !zoneFault_) {
            walk_->finish(first_, run_.data(), fieldCount_ / 2);
            return LineKind::answer;
        }
        out_.truncate(start_);
        if (quoteFault_) {
            records::appendQuoteFault(out_, *quoteFault_);
        } else if (lineFieldCount(fieldCount_, out_)) {
            out_.append(fault_.view());
        }
        return LineKind::failed;
    }

    const RecordFormat& format_;
    sheets::Scale scale_;
    TextBuffer& out_;
    std::size_t start_;
    CrossingWriter writer_;
    std::optional<sheets::LineWalk> walk_;
    std::vector<std::string_view> fields_;
    std::vector<double> run_;     // the numbers read and not yet walked
    TextBuffer scratch_, fault_;  // a failure found, its text
    std::optional<std::size_t> quoteFault_;
    bool numberFault_ = false, zoneFault_ = false;
    std::size_t fieldsSeen_ = 0, fieldCount_ = 0;  // fields so far, and to the last that is not empty
    std::size_t emptyFields_ = 0, firstEmpty_ = 0;  // the empty fields after the last that is not
    std::optional<int> zone_;
    double first_[2] = {0, 0};
    std::size_t firstVertex_ = 0, checked_ = 0;  // the run's first vertex in the line; its vertices in the zone
};

}  // namespace

std::unique_ptr<records::RecordPieces> linePieces(std::string_view head, const RecordFormat& format,
                                                  sheets::Scale scale, bool numbered, TextBuffer& out) {
    if (!format.columns.empty() || format.echo || records::isCopiedLine(head, format.delimiter)) return nullptr;
    head = head.substr(0, kPieceLength);
    const std::size_t cut = lastSeparator(head, format.delimiter);
    if (cut == std::string_view::npos) return nullptr;
    std::vector<std::string_view> fields;
    const std::size_t result = splitAll(head.substr(0, cut), format.delimiter, fields);
    if ((result & kQuoteFaults) != 0) return nullptr;
    std::size_t filled = 0;
    for (std::size_t i = 0; i < result && filled < kFieldsInHead; ++i) filled += fields[i].empty() ? 0 : 1;
    if (filled < kFieldsInHead) return nullptr;
    return std::make_unique<LinePieces>(format, scale, numbered, out);
}

}  // namespace naroze::sheets_tool
