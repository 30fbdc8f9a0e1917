/*
 * Answers a record of coordinates with the ids of the sheets its line or ring covers. Copied lines
 * pass through unchanged; for the others the fields are split, counted and read as numbers, and
 * the zone is found. Echoed fields and ids are appended only once all of these have succeeded.
 */
#include "sheets_tool/cover_records.h"

#include <cstdint>
#include <vector>

#include "records/fields.h"
#include "sheets/sheet_cover.h"
#include "sheets_tool/line_records.h"

namespace naroze::sheets_tool {
namespace {

// Writes the ids, the delimiter between each two.
class IdWriter final : public sheets::CoverVisitor {
public:
    IdWriter(records::TextBuffer& out, char delimiter) : out_(out), delimiter_(delimiter) {}
    void sheet(const sheets::Sheet& sheet) override {
        // The delimiter goes before each id but the first, so none trails the last.
        if (any_) out_.append(delimiter_);
        any_ = true;
        // Room for the longest id is taken first, since the length is known only once the id is
        // written.
        out_.commit(sheets::writeSheetId(sheet, out_.room(sheets::kMaxIdLength)));
    }

private:
    records::TextBuffer& out_;
    char delimiter_;
    bool any_ = false;
};

}  // namespace

records::LineKind CoverAnswerer::answerLine(std::string_view line, records::TextBuffer& out) const {
    if (records::isCopiedLine(line, format_.delimiter)) {
        out.append(line);
        return records::LineKind::copied;
    }
    std::string_view fields[5];
    const std::optional<RecordFields> r = recordFields(line, format_, fields, 4, true, out);
    if (!r || !lineFieldCount(r->count, out)) return records::LineKind::failed;
    // Kept per thread so that later records reuse its capacity; resize alone can leave an earlier
    // record's numbers in it.
    thread_local std::vector<double> v;
    v.resize(r->count);
    if (!records::readNumberFields(r->values, r->count, format_, v.data(), out, r->numbers)) {
        return records::LineKind::failed;
    }
    // Two fields make a vertex: 4 fields are a single segment, 6 a line of three vertices.
    const std::size_t vertices = r->count / 2;
    const std::optional<int> zone = vertices == 2 ? segmentZone(v.data(), out) : lineZone(v.data(), vertices, out);
    if (!zone) return records::LineKind::failed;
    if (format_.echo) records::appendEchoedFields(out, line, r->echoed, r->echoedCount, format_);
    IdWriter writer(out, records::outputDelimiter(format_));
    if (sheets::isRing(v.data(), vertices)) {
        sheets::coverRing(v.data(), vertices, *zone, scale_, writer);
    } else {
        sheets::coverLine(v.data(), vertices, *zone, scale_, writer);
    }
    return records::LineKind::answer;
}

void CoverAnswerer::answerHeader(std::string_view line, records::TextBuffer& out) const {
    records::appendHeader(out, line, "sheets", format_);
}

}  // namespace naroze::sheets_tool
