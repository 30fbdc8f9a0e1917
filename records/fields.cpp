#include "records/fields.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "extended/float_trap.h"
#include "numbers/format_fixed.h"
#include "numbers/number_token.h"

namespace naroze::records {
namespace {

bool isBlank(char c, char delimiter) { return (c == ' ' || c == '\t') && c != delimiter; }

std::string_view trimmed(std::string_view s, char delimiter) {
    while (!s.empty() && isBlank(s.front(), delimiter)) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back(), delimiter)) s.remove_suffix(1);
    return s;
}

// The first blank or tab from `p` on, or `end`: eight bytes at a time while
// eight are left. Of the marks of bytes equal to a blank or a tab, the lowest is
// exact (those above it may be false), and that is the one taken.
const char* nextBlank(const char* p, const char* end) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    auto zeroBytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    if constexpr (std::endian::native == std::endian::little) {
        for (; end - p >= 8; p += 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            const std::uint64_t marks = zeroBytes(word ^ (kOnes * ' ')) | zeroBytes(word ^ (kOnes * '\t'));
            if (marks != 0) return p + std::countr_zero(marks) / 8;
        }
    }
    while (p != end && *p != ' ' && *p != '\t') ++p;
    return p;
}

}  // namespace

std::string_view trimmed(std::string_view s) { return trimmed(s, 0); }

bool isCopiedLine(std::string_view line, char delimiter) {
    const std::string_view content = trimmed(line, 0);
    if (content.empty() || content.front() == '#') return true;
    const char padding[] = {delimiter, ' ', '\t'};
    return delimiter != 0 && content.find_first_not_of(std::string_view(padding, 3)) == std::string_view::npos;
}

std::size_t splitFields(std::string_view line, char delimiter, std::string_view* fields, std::size_t expected) {
    std::size_t count = 0, significant = 0;
    auto keep = [&](std::string_view field) {
        if (count <= expected) fields[count] = field;
        ++count;
        if (count <= expected || !field.empty()) significant = count;
    };
    if (delimiter == 0) {
        const char* p = line.data();
        const char* const end = p + line.size();
        for (;;) {
            while (p != end && (*p == ' ' || *p == '\t')) ++p;
            if (p == end) return significant;
            const char* const start = p;
            p = nextBlank(p, end);
            keep({start, static_cast<std::size_t>(p - start)});
        }
    }
    for (;;) {
        const std::size_t at = line.find(delimiter);
        keep(trimmed(line.substr(0, at), delimiter));
        if (at == std::string_view::npos) return significant;
        line.remove_prefix(at + 1);
    }
}

std::string_view unquoted(std::string_view field) {
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') return field.substr(1, field.size() - 2);
    return field;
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

// The field's first 64 characters are the token, and a blank or control
// character in them makes it invalid, as the number grammar has no place for one.
FieldFault readNumberField(std::string_view field, bool decimalComma, double& value) {
    if (field.empty()) return FieldFault::empty;
    std::string_view token = field.substr(0, kMaxTokenLength);
    char copy[kMaxTokenLength];
    const bool hasComma = token.find(',') != std::string_view::npos;
    if (hasComma) {
        std::memcpy(copy, token.data(), token.size());
        std::replace(copy, copy + token.size(), ',', '.');
        token = {copy, token.size()};
    }
    // Without --decimal-comma a comma is an error, named as what it is when a
    // point in its place would make a number.
    const bool commaRefused = hasComma && !decimalComma;
    try {
        const bool isNumber = numberFromToken(token, value);
        if (commaRefused) return isNumber ? FieldFault::decimalComma : FieldFault::invalid;
        return isNumber ? FieldFault::none : FieldFault::invalid;
    } catch (const FloatTrap&) {
        return commaRefused ? FieldFault::decimalComma : FieldFault::overflow;
    }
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
                      TextBuffer& out) {
    for (std::size_t i = 0; i < count; ++i) {
        const FieldFault fault = readNumberField(unquoted(fields[i]), format.decimalComma, values[i]);
        if (fault != FieldFault::none) {
            appendFieldFault(out, fault, i);
            return false;
        }
    }
    return true;
}

void appendCoordinate(TextBuffer& out, double value, const RecordFormat& format) {
    char* const field = out.room(fixedFieldCapacity(5, 17));
    const std::size_t length = writeFixedField(field, value, 5, format.decimals);
    std::size_t start = 0;
    while (start < length && field[start] == ' ') ++start;
    if (start != 0) std::memmove(field, field + start, length - start);
    if (format.decimalComma) std::replace(field, field + length - start, '.', ',');
    out.commit(length - start);
}

char outputDelimiter(const RecordFormat& format) { return format.delimiter == 0 ? ' ' : format.delimiter; }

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
        constexpr std::size_t kMostFields = 8;
        std::string_view names[kMostFields + 1];
        const std::size_t found = splitFields(line, format.delimiter, names, fields < kMostFields ? fields : kMostFields);
        appendEchoedFields(out, names, found < fields ? found : fields, format);
    }
    for (const char c : columns) out.append(c == ' ' ? delimiter : c);
}

}  // namespace naroze::records
