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

std::size_t splitDelimitedFields(std::string_view line, char delimiter, std::string_view* fields,
                                 std::size_t expected) {
    std::size_t count = 0, significant = 0;
    auto keep = [&](std::string_view field) {
        if (count <= expected) fields[count] = field;
        ++count;
        if (count <= expected || !field.empty()) significant = count;
    };
    for (;;) {
        const std::size_t at = line.find(delimiter);
        keep(trimmed(line.substr(0, at), delimiter));
        if (at == std::string_view::npos) return significant;
        line.remove_prefix(at + 1);
    }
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
    out.append(count < expected ? "ERROR Missing fields: " : "ERROR Extra fields: ");
    appendDecimal(out, count);
    out.append(" fields, ");
    appendDecimal(out, expected);
    out.append(" expected (");
    out.append(names);
    out.append(")");
}

// A token that reads as no number, looked through for a comma.
namespace {

FieldFault readFieldWithoutNumber(std::string_view token, bool decimalComma, double& value) {
    if (token.find(',') == std::string_view::npos) return FieldFault::invalid;
    char copy[kMaxTokenLength];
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
        out.append("ERROR EInOutError: Invalid numeric input in field ");
        appendDecimal(out, index + 1);
        if (fault == FieldFault::decimalComma) out.append(" (a decimal comma: write a point, or use --decimal-comma)");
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

void appendEchoedFields(TextBuffer& out, const std::string_view* fields, std::size_t count, const RecordFormat& format) {
    const char delimiter = outputDelimiter(format);
    for (std::size_t i = 0; i < count; ++i) {
        out.append(fields[i]);
        out.append(delimiter);
    }
}

void appendHeader(TextBuffer& out, std::string_view line, std::size_t fields, std::string_view columns,
                  const RecordFormat& format) {
    const char delimiter = outputDelimiter(format);
    if (format.echo) {
        // With chosen columns a record echoes all its fields, and so does the header.
        std::vector<std::string_view> names;
        splitAllFields(line, format.delimiter, names);
        const std::size_t shown = format.columns.empty() && names.size() > fields ? fields : names.size();
        appendEchoedFields(out, names.data(), shown, format);
    }
    for (const char c : columns) out.append(c == ' ' ? delimiter : c);
}

}  // namespace naroze::records
