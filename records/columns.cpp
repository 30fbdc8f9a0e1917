/*
 * Parses a column list such as "2,3-" into ranges of field numbers, checks how many fields it
 * names, and applies it to a record's line to gather the picked fields. Lists count fields from 1
 * and an open end is stored as 0, while the picked places are counted from 0. pickColumns
 * subtracts 1 without a check, relying on columnListFrom having refused field 0.
 */
#include "records/columns.h"

#include <charconv>
#include <string>

#include "records/fields.h"
#include "records/record_options.h"

namespace naroze::records {
namespace {

// A field number from 1; an int, as the other options' numbers are read.
std::optional<std::size_t> fieldNumberFrom(std::string_view text) {
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // from_chars stops at the first character it can't use, so "2x" fails on `end`; a number too
    // large for an int fails on `ec`.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || n <= 0) return std::nullopt;
    return static_cast<std::size_t>(n);
}

// How many fields the list names whatever the record; nothing when a range runs
// to the record's last field.
std::optional<std::size_t> fixedColumnCount(const ColumnList& columns) {
    std::size_t count = 0;
    for (const ColumnRange& range : columns) {
        if (range.last == 0) return std::nullopt;
        count += range.last - range.first + 1;
    }
    return count;
}

}  // namespace

std::optional<ColumnList> columnListFrom(std::string_view text) {
    ColumnList columns;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const std::size_t dash = item.find('-');
        ColumnRange range;
        const std::optional<std::size_t> first = fieldNumberFrom(item.substr(0, dash));
        if (!first) return std::nullopt;
        range.first = range.last = *first;
        if (dash != std::string_view::npos) {
            const std::string_view rest = item.substr(dash + 1);
            // fieldNumberFrom never yields 0, so "3-0" is refused and can't pass for the open
            // "3-".
            const std::optional<std::size_t> last = rest.empty() ? std::optional<std::size_t>(0) : fieldNumberFrom(rest);
            if (!last || (*last != 0 && *last < *first)) return std::nullopt;
            range.last = *last;
        }
        columns.add(range);
        if (comma == std::string_view::npos) return columns;
        // After a trailing comma, as in "2,", the text left is empty and the next pass refuses it.
        text.remove_prefix(comma + 1);
    }
}

bool columnsFit(const ColumnList& columns, std::size_t least, std::size_t most, bool pairs, UsageError& error) {
    const std::optional<std::size_t> count = fixedColumnCount(columns);
    // An open range passes here, as its count depends on the record.
    if (columns.empty() || !count || (*count >= least && *count <= most && (!pairs || *count % 2 == 0))) return true;
    std::string& m = error.message;
    m = "--columns names ";
    m += std::to_string(*count);
    m += *count == 1 ? " field" : " fields";
    if (pairs && *count >= least) {
        m += ": a line takes pairs x y";
        return false;
    }
    m += least == most ? ", " : ", at least ";
    m += std::to_string(least);
    m += " expected";
    return false;
}

namespace {

// The count of `fields` without the empty ones after the last that is not, the first one kept.
std::size_t withoutPadding(const std::vector<std::string_view>& fields) {
    // A field written as "" keeps its quotes, so it isn't empty and ends the trimming.
    std::size_t count = fields.size();
    while (count > 1 && fields[count - 1].empty()) --count;
    return count;
}

}  // namespace

std::size_t splitAllFields(std::string_view line, char delimiter, std::vector<std::string_view>& fields) {
    const std::size_t result = splitEveryField(line, delimiter, fields);
    if ((result & kQuoteFaults) != 0) return result;
    fields.resize(withoutPadding(fields));
    return fields.size();
}

bool pickColumns(std::string_view line, char delimiter, const ColumnList& columns, PickedFields& picked,
                 TextBuffer& out) {
    const std::size_t result = splitEveryField(line, delimiter, picked.all);
    if ((result & kQuoteFaults) != 0) {
        // This returns before the clears below, so `values` and `numbers` may still hold an
        // earlier record's picks.
        appendQuoteFault(out, result);
        return false;
    }
    const std::size_t count = withoutPadding(picked.all);
    picked.values.clear();
    picked.numbers.clear();
    for (const ColumnRange& range : columns) {
        // With "3-", five fields give 3 to 5; two fields give 3 to 3, so the loop reports field 3
        // missing instead of picking nothing.
        const std::size_t last = range.last != 0 ? range.last : count > range.first ? count : range.first;
        for (std::size_t n = range.first; n <= last; ++n) {
            // Padding counts as missing: "1,2,," split at commas has two fields here, though `all`
            // holds four.
            if (n > count) {
                out.append("ERROR Missing field ");
                appendDecimal(out, n);
                out.append(": the record has ");
                appendDecimal(out, count);
                out.append(count == 1 ? " field" : " fields");
                return false;
            }
            picked.values.push_back(picked.all[n - 1]);
            picked.numbers.push_back(n - 1);
        }
    }
    return true;
}

}  // namespace naroze::records
