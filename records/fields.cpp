#include "records/fields.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "extended/float_trap.h"
#include "numbers/format_fixed.h"
#include "numbers/number_token.h"
#include "records/columns.h"

namespace naroze::records {
namespace {

bool isBlank(char c, char delimiter) { return (c == ' ' || c == '\t') && c != delimiter; }

std::string_view trimmed(std::string_view s, char delimiter) {
    while (!s.empty() && isBlank(s.front(), delimiter)) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back(), delimiter)) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string_view trimmed(std::string_view s) { return trimmed(s, 0); }

bool isCopiedLineFromItsStart(std::string_view line, char delimiter) {
    const std::string_view content = trimmed(line, 0);
    if (content.empty() || content.front() == '#') return true;
    const char padding[] = {delimiter, ' ', '\t'};
    return delimiter != 0 && content.find_first_not_of(std::string_view(padding, 3)) == std::string_view::npos;
}

namespace {

// Where the field whose opening quote is at `open` ends, after its closing
// quote; npos when no quote closes it. Two quotes in a row are one of its text.
std::size_t quotedFieldEnd(std::string_view line, std::size_t open) {
    for (std::size_t at = open + 1;; at += 2) {
        at = line.find('"', at);
        if (at == std::string_view::npos) return at;
        if (at + 1 == line.size() || line[at + 1] != '"') return at + 1;
    }
}

// The quoted field that begins `field` (trimmed, within `line`), read to its
// closing quote: `field` becomes it and `at` the delimiter after it (npos at the
// line's end). Returns 0, or the fault's bit. Out of line: most fields have no quote.
[[gnu::noinline]] std::size_t readQuotedField(std::string_view line, char delimiter, std::string_view& field,
                                              std::size_t& at) {
    const std::size_t open = static_cast<std::size_t>(field.data() - line.data());
    const std::size_t end = quotedFieldEnd(line, open);
    if (end == std::string_view::npos) return kUnclosedQuote;
    field = line.substr(open, end - open);
    for (at = end; at < line.size() && isBlank(line[at], delimiter);) ++at;
    if (at == line.size()) {
        at = std::string_view::npos;
    } else if (line[at] != delimiter) {
        return kTextAfterQuote;
    }
    return 0;
}

}  // namespace

std::size_t splitBlankFieldsFrom(std::string_view line, std::size_t from, std::string_view* fields,
                                 std::size_t expected, std::size_t count) {
    const auto blank = [&](std::size_t i) { return line[i] == ' ' || line[i] == '\t'; };
    for (std::size_t i = from;;) {
        while (i < line.size() && blank(i)) ++i;
        if (i == line.size()) return count;
        const std::size_t start = i;
        if (line[i] == '"') {
            i = quotedFieldEnd(line, i);
            if (i == std::string_view::npos) return count | kUnclosedQuote;
            if (i < line.size() && !blank(i)) return count | kTextAfterQuote;
        } else {
            while (i < line.size() && !blank(i)) ++i;
        }
        if (count <= expected) fields[count] = line.substr(start, i - start);
        ++count;
    }
}

std::size_t splitDelimitedFields(std::string_view line, char delimiter, std::string_view* fields, std::size_t expected,
                                 std::vector<std::string_view>* every) {
    std::size_t count = 0, significant = 0;
    for (;;) {
        std::size_t at = line.find(delimiter);
        std::string_view field = line.substr(0, at);
        // A blank, a tab and a quote are all at most '"': one comparison for a field that begins with none.
        if (!field.empty() && static_cast<unsigned char>(field.front()) <= '"') [[unlikely]] {
            while (!field.empty() && isBlank(field.front(), delimiter)) field.remove_prefix(1);
            if (!field.empty() && field.front() == '"') {
                if (const std::size_t fault = readQuotedField(line, delimiter, field, at); fault != 0) return count | fault;
            }
        }
        while (!field.empty() && isBlank(field.back(), delimiter)) field.remove_suffix(1);
        if (count <= expected) fields[count] = field;
        if (every != nullptr) every->push_back(field);
        ++count;
        if (count <= expected || !field.empty()) significant = count;
        if (at == std::string_view::npos) return significant;
        line.remove_prefix(at + 1);
    }
}

std::size_t splitEveryField(std::string_view line, char delimiter, std::vector<std::string_view>& fields) {
    fields.clear();
    std::string_view first[1];
    if (delimiter != 0) {
        const std::size_t result = splitDelimitedFields(line, delimiter, first, 0, &fields);
        return (result & kQuoteFaults) != 0 ? result : fields.size();
    }
    // The first pass counts them, the second keeps them all.
    const std::size_t result = splitBlankFields(line, first, 0);
    const std::size_t count = result & ~kQuoteFaults;
    fields.resize(count + 1);
    splitBlankFields(line, fields.data(), count);
    fields.resize(count);
    return result;
}

void appendQuoteFault(TextBuffer& out, std::size_t fault) {
    out.append((fault & kUnclosedQuote) != 0 ? "ERROR Unclosed quote in field " : "ERROR Text after the closing quote in field ");
    appendDecimal(out, (fault & ~kQuoteFaults) + 1);
}

void appendDecimal(TextBuffer& out, std::uint64_t n) {
    char digits[20];
    std::size_t length = 0;
    do {
        digits[length++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (length > 0) out.append(digits[--length]);
}

void appendFieldCountFault(TextBuffer& out, std::size_t count, std::size_t expected, std::string_view names) {
    if ((count & kQuoteFaults) != 0) {
        appendQuoteFault(out, count);
        return;
    }
    out.append(count < expected ? "ERROR Missing fields: " : "ERROR Extra fields: ");
    appendDecimal(out, count);
    out.append(" fields, ");
    appendDecimal(out, expected);
    out.append(" expected (");
    out.append(names);
    out.append(")");
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the thousands separator at the front of `s`, 0 for none: a
// blank, an apostrophe, or a no-break, narrow no-break or thin space in UTF-8.
std::size_t thousandsSeparatorAt(std::string_view s) {
    if (s.starts_with(' ') || s.starts_with('\'')) return 1;
    return s.starts_with("\xC2\xA0") ? 2 : s.starts_with("\xE2\x80\xAF") || s.starts_with("\xE2\x80\x89") ? 3 : 0;
}

// The token without the thousands separators between its digits, in `copy`;
// 0 where it has none, or one that is not between digits.
std::size_t withoutThousandsSeparators(std::string_view token, char* copy) {
    std::size_t length = 0;
    bool separated = false;
    for (std::size_t i = 0; i < token.size();) {
        const std::size_t separator = thousandsSeparatorAt(token.substr(i));
        if (separator == 0) {
            copy[length++] = token[i++];
            continue;
        }
        i += separator;
        if (length == 0 || !isDigit(copy[length - 1]) || i == token.size() || !isDigit(token[i])) return 0;
        separated = true;
    }
    return separated ? length : 0;
}

// A token that reads as no number, looked through for thousands separators and a comma.
FieldFault readFieldWithoutNumber(std::string_view token, bool decimalComma, double& value) {
    char copy[kMaxTokenLength];
    // Named where the number without them would be one, its comma read either way.
    if (const std::size_t length = withoutThousandsSeparators(token, copy); length != 0) {
        const FieldFault fault = readFieldByGrammar({copy, length}, decimalComma, value);
        return fault == FieldFault::invalid ? fault : FieldFault::thousandsSeparator;
    }
    if (token.find(',') == std::string_view::npos) return FieldFault::invalid;
    std::memcpy(copy, token.data(), token.size());
    std::replace(copy, copy + token.size(), ',', '.');
    token = {copy, token.size()};
    // Without --decimal-comma a comma is an error, named as what it is when a
    // point in its place would make a number.
    try {
        const bool isNumber = numberFromToken(token, value);
        if (!decimalComma) return isNumber ? FieldFault::decimalComma : FieldFault::invalid;
        return isNumber ? FieldFault::none : FieldFault::invalid;
    } catch (const FloatTrap&) {
        return decimalComma ? FieldFault::overflow : FieldFault::decimalComma;
    }
}

}  // namespace

// The field's first 64 characters, without its quotes, are the token, and a
// blank or control character in them makes it invalid, as the number grammar
// has no place for one. A comma is outside the grammar: only a token that reads
// as no number is looked through for one.
FieldFault readFieldByGrammar(std::string_view field, bool decimalComma, double& value) {
    field = unquoted(field);
    if (field.empty()) return FieldFault::empty;
    const std::string_view token = field.substr(0, kMaxTokenLength);
    try {
        if (numberFromToken(token, value)) return FieldFault::none;
    } catch (const FloatTrap&) {
        return FieldFault::overflow;
    }
    return readFieldWithoutNumber(token, decimalComma, value);
}

// A number too large for a double is the dialogue's overflow, as it reports it;
// an invalid one names its field.
void appendFieldFault(TextBuffer& out, FieldFault fault, std::size_t index) {
    switch (fault) {
    case FieldFault::none: return;
    case FieldFault::empty:
        out.append("ERROR Empty field ");
        appendDecimal(out, index + 1);
        return;
    case FieldFault::overflow: out.append("ERROR EOverflow: Floating point overflow"); return;
    case FieldFault::invalid:
    case FieldFault::decimalComma:
    case FieldFault::thousandsSeparator:
        out.append("ERROR EInOutError: Invalid numeric input in field ");
        appendDecimal(out, index + 1);
        if (fault == FieldFault::decimalComma) out.append(" (a decimal comma: write a point, or use --decimal-comma)");
        if (fault == FieldFault::thousandsSeparator) out.append(" (a thousands separator: write the number without it)");
        return;
    }
}

bool readNumberFields(const std::string_view* fields, std::size_t count, const RecordFormat& format, double* values,
                      TextBuffer& out, const std::size_t* numbers) {
    for (std::size_t i = 0; i < count; ++i) {
        const FieldFault fault = readNumberField(fields[i], format.decimalComma, values[i]);
        if (fault != FieldFault::none) {
            const std::size_t number = numbers == nullptr ? i : numbers[i];
            appendFieldFault(out, fault, number);
            if (fault == FieldFault::overflow) {
                out.append(" in field ");
                appendDecimal(out, number + 1);
            }
            return false;
        }
    }
    return true;
}

void appendCoordinateByPaddedField(TextBuffer& out, double value, const RecordFormat& format) {
    char* const field = out.room(fixedFieldCapacity(5, 17));
    const std::size_t length = writeFixedField(field, value, 5, format.decimals);
    std::size_t start = 0;
    while (start < length && field[start] == ' ') ++start;
    if (start != 0) std::memmove(field, field + start, length - start);
    if (format.decimalComma) putDecimalComma(field, length - start);
    out.commit(length - start);
}

namespace {

void appendEachField(TextBuffer& out, const std::string_view* fields, std::size_t count, char delimiter) {
    for (std::size_t i = 0; i < count; ++i) {
        out.append(fields[i]);
        out.append(delimiter);
    }
}

}  // namespace

void appendEchoedLine(TextBuffer& out, std::string_view line, const RecordFormat& format) {
    thread_local std::vector<std::string_view> fields;
    const std::size_t result = splitEveryField(line, format.delimiter, fields);
    const char delimiter = outputDelimiter(format);
    appendEachField(out, fields.data(), fields.size(), delimiter);
    if ((result & kQuoteFaults) == 0) return;
    // The field that cannot be read is the rest of the line, as it stands.
    std::string_view rest = line;
    if (!fields.empty()) {
        rest = line.substr(static_cast<std::size_t>(fields.back().data() + fields.back().size() - line.data()));
        if (format.delimiter != 0) rest.remove_prefix(std::min(rest.size(), rest.find(format.delimiter) + 1));
    }
    out.append(trimmed(rest, format.delimiter));
    out.append(delimiter);
}

void appendEchoedFields(TextBuffer& out, std::string_view line, const std::string_view* fields, std::size_t count,
                        const RecordFormat& format) {
    // They are all of them when only blanks follow the last.
    const char* const lineEnd = line.data() + line.size();
    const char* rest = count == 0 ? line.data() : fields[count - 1].data() + fields[count - 1].size();
    while (rest != lineEnd && isBlank(*rest, format.delimiter)) ++rest;
    if (count != 0 && rest == lineEnd) {
        appendEachField(out, fields, count, outputDelimiter(format));
    } else {
        appendEchoedLine(out, line, format);
    }
}

void echoFailedRecord(TextBuffer& out, std::size_t start, std::string_view line, const RecordFormat& format) {
    thread_local TextBuffer error;
    error.clear();
    error.append(out.since(start));
    out.truncate(start);
    appendEchoedLine(out, line, format);
    out.append(error.view());
}

void appendHeader(TextBuffer& out, std::string_view line, std::string_view columns, const RecordFormat& format) {
    const char delimiter = outputDelimiter(format);
    if (format.echo) appendEchoedLine(out, line, format);
    for (const char c : columns) out.append(c == ' ' ? delimiter : c);
}

}  // namespace naroze::records
