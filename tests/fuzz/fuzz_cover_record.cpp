// Any line under any record format and scale of naroze-sheets cover (its first
// byte chooses them): a blank or comment line comes back as it is, a failed
// record gives one line beginning with "ERROR ", and an answer is the echoed
// numbers and then distinct ids in the index's order, within the box of the
// sheets that cross names for the same record, and for a line those very sheets.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "extended/floating_point_mode.h"
#include "records/columns.h"
#include "records/fields.h"
#include "sheets/sheet_cover.h"
#include "sheets/sheet_index.h"
#include "sheets_tool/cover_records.h"
#include "sheets_tool/sheet_records.h"

namespace {

using naroze::sheets::Sheet;

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

bool before(const Sheet& a, const Sheet& b) { return a.row != b.row ? a.row > b.row : a.column < b.column; }

Sheet sheetOf(std::string_view id, naroze::sheets::Scale scale) {
    const std::optional<Sheet> s = naroze::sheets::sheetFromId(id);
    if (!s || s->scale != scale || naroze::sheets::sheetId(*s) != id) __builtin_trap();
    return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace naroze;
    setFloatingPointMode();
    if (size < 1) return 0;
    const char delimiters[] = {0, ',', ';', '\t'};
    records::RecordFormat format;
    format.delimiter = delimiters[data[0] & 3];
    format.decimalComma = (data[0] & 4) != 0 && format.delimiter != ',';
    format.echo = (data[0] & 8) != 0;
    const sheets::Scale scale = static_cast<sheets::Scale>((data[0] >> 4) % 5);
    const std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);

    records::TextBuffer out;
    const records::LineKind kind = sheets_tool::CoverAnswerer(format, scale).answerLine(line, out);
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
    const char delimiter = format.delimiter == 0 ? ' ' : format.delimiter;
    std::vector<std::string_view> fields;
    records::splitAllFields(line, format.delimiter, fields);
    std::vector<std::string_view> parts = text.empty() ? std::vector<std::string_view>{} : split(text, delimiter);
    const std::size_t echoed = format.echo ? fields.size() : 0;
    if (parts.size() < echoed) __builtin_trap();
    parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(echoed));
    if (format.echo && !parts.empty() && parts.front().empty()) parts.erase(parts.begin());
    std::vector<Sheet> covered;
    for (const std::string_view id : parts) covered.push_back(sheetOf(id, scale));
    for (std::size_t i = 1; i < covered.size(); ++i) {
        if (!before(covered[i - 1], covered[i])) __builtin_trap();
    }

    // The sheets that cross names, every third field of its answer.
    records::RecordFormat plain = format;
    plain.echo = false;
    records::TextBuffer crossed;
    if (sheets_tool::CrossAnswerer(plain, scale).answerLine(line, crossed) != records::LineKind::answer) __builtin_trap();
    std::vector<Sheet> named;
    const std::vector<std::string_view> crossParts = split(crossed.view(), delimiter);
    for (std::size_t i = 0; i < crossParts.size(); i += 3) named.push_back(sheetOf(crossParts[i], scale));
    std::vector<double> v(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (records::readNumberField(fields[i], format.decimalComma, v[i]) != records::FieldFault::none) __builtin_trap();
    }
    if (!sheets::isRing(v.data(), v.size() / 2)) {
        std::sort(named.begin(), named.end(), before);
        named.erase(std::unique(named.begin(), named.end()), named.end());
        if (named != covered) __builtin_trap();
        return 0;
    }
    for (const Sheet& s : covered) {
        bool north = false, south = false, west = false, east = false;
        for (const Sheet& t : named) {
            north = north || t.row >= s.row;
            south = south || t.row <= s.row;
            west = west || t.column <= s.column;
            east = east || t.column >= s.column;
        }
        if (!(north && south && west && east) || s.zone != named.front().zone) __builtin_trap();
    }
    return 0;
}
