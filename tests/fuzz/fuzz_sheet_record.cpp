// Any line under any record format and command of naroze-sheets (its first two
// bytes choose them): a blank or comment line comes back as it is, a failed
// record gives one line beginning with "ERROR ", and an answer has its form:
// ids and crossing points in turn, the ids those of neighbouring sheets (of a
// line of many vertices too), after the record's fields as written with
// --echo, or a part of four coordinates, or OUTSIDE.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "extended/floating_point_mode.h"
#include "records/fields.h"
#include "sheets/sheet_index.h"
#include "sheets_tool/sheet_records.h"

namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

bool neighbours(const naroze::sheets::Sheet& a, const naroze::sheets::Sheet& b) {
    const std::int64_t rows = a.row - b.row, columns = a.column - b.column;
    return a.zone == b.zone && a.scale == b.scale && rows >= -1 && rows <= 1 && columns >= -1 && columns <= 1 &&
           (rows != 0 || columns != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace naroze;
    setFloatingPointMode();
    if (size < 2) return 0;
    const char delimiters[] = {0, ',', ';', '\t'};
    records::RecordFormat format;
    format.delimiter = delimiters[data[0] & 3];
    format.decimalComma = (data[0] & 4) != 0 && format.delimiter != ',';
    format.echo = (data[0] & 8) != 0;
    format.decimals = data[1] % 18;
    const sheets::Scale scale = static_cast<sheets::Scale>((data[0] >> 4) % 5);
    // 0 find, 1 cross --scale, 2 cross --sheet (the high nibble's 15 as well).
    const int command = std::min((data[0] >> 4) / 5, 2);
    const std::string_view line(reinterpret_cast<const char*>(data + 2), size - 2);
    const sheets::Sheet sheet = sheets::sheetAt(5816500, 6435000, 6, scale);

    records::TextBuffer out;
    records::LineKind kind;
    if (command == 0) {
        kind = sheets_tool::FindAnswerer(format, scale).answerLine(line, out);
    } else if (command == 1) {
        kind = sheets_tool::CrossAnswerer(format, scale).answerLine(line, out);
    } else {
        kind = sheets_tool::PieceAnswerer(format, sheet).answerLine(line, out);
    }
    const std::string_view text = out.view();
    switch (kind) {
    case records::LineKind::rows: __builtin_trap();  // only a WKT record's answer holds its own rows
    case records::LineKind::copied:
        if (text != line) __builtin_trap();
        return 0;
    case records::LineKind::failed:
        if (!text.starts_with("ERROR ") || text.find('\n') != std::string_view::npos) __builtin_trap();
        return 0;
    case records::LineKind::answer: break;
    }
    // The record's fields as written come first with --echo, then the answer.
    records::TextBuffer echoed;
    if (format.echo) records::appendEchoedLine(echoed, line, format);
    if (!text.starts_with(echoed.view())) __builtin_trap();
    std::vector<std::string_view> parts = split(text.substr(echoed.size()), format.delimiter == 0 ? ' ' : format.delimiter);
    if (command == 2) {
        if (!(parts.size() == 4 || (parts.size() == 1 && parts[0] == "OUTSIDE"))) __builtin_trap();
        return 0;
    }
    if (command == 0 && parts.size() != 1) __builtin_trap();
    if (parts.size() % 3 != 1) __builtin_trap();
    std::optional<sheets::Sheet> last;
    for (std::size_t i = 0; i < parts.size(); i += 3) {
        const std::optional<sheets::Sheet> s = sheets::sheetFromId(parts[i]);
        if (!s || s->scale != scale || sheets::sheetId(*s) != parts[i]) __builtin_trap();
        if (last && !neighbours(*last, *s)) __builtin_trap();
        last = s;
    }
    return 0;
}
