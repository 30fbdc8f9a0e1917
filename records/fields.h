#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "numbers/format_fixed.h"
#include "numbers/hot_inline.h"
#include "numbers/kept_field.h"
#include "numbers/number_token.h"
#include "numbers/short_number.h"
#include "records/blank_fields.h"
#include "records/record_format.h"
#include "records/text_buffer.h"

namespace naroze::records {

// The line without the blanks and tabs around it.
std::string_view trimmed(std::string_view s);

// A blank line or a comment, copied as it is; with a delimiter, also a line of
// delimiters and blanks only, as a spreadsheet writes an empty row.
bool isCopiedLineFromItsStart(std::string_view line, char delimiter);
inline bool isCopiedLine(std::string_view line, char delimiter) {
    // Most lines start with their first field.
    if (!line.empty() && line[0] != ' ' && line[0] != '\t' && line[0] != '#' && line[0] != delimiter) return false;
    return isCopiedLineFromItsStart(line, delimiter);
}

// Splits into fields, each without the blanks around it; keeps the first
// `expected` + 1 in `fields` and returns how many there are, not counting empty
// fields after the `expected`th (a spreadsheet pads its rows to its widest).
std::size_t splitDelimitedFields(std::string_view line, char delimiter, std::string_view* fields,
                                 std::size_t expected);
inline std::size_t splitFields(std::string_view line, char delimiter, std::string_view* fields, std::size_t expected) {
    return delimiter == 0 ? splitBlankFields(line, fields, expected) : splitDelimitedFields(line, delimiter, fields, expected);
}

// A field in double quotes, as some CSV exports write them, is read without them.
inline std::string_view unquoted(std::string_view field) {
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') return field.substr(1, field.size() - 2);
    return field;
}

void appendDecimal(TextBuffer& out, std::uint64_t n);

// "ERROR Missing fields: 5 fields, 6 expected (xA yA xB yB axis known)" and
// its "Extra fields" twin; `names` is the list in the parentheses.
void appendFieldCountFault(TextBuffer& out, std::size_t count, std::size_t expected, std::string_view names);

enum class FieldFault { none, empty, invalid, decimalComma, overflow };

// A token that the short reading leaves: the whole grammar, then a comma's reading.
FieldFault readFieldByGrammar(std::string_view token, bool decimalComma, double& value);

// An unquoted field read as the dialogue reads a typed number. The field's first
// 64 characters are the token, and a blank or control character in them makes it
// invalid, as the number grammar has no place for one. A comma is outside the
// grammar: only a token that reads as no number is looked through for one.
NAROZE_HOT_INLINE FieldFault readNumberField(std::string_view field, bool decimalComma, double& value) {
    if (field.empty()) return FieldFault::empty;
    const std::string_view token = field.substr(0, kMaxTokenLength);
    if (short_number::value(token, value)) return FieldFault::none;
    return readFieldByGrammar(token, decimalComma, value);
}

// A field as it stands in the record, in double quotes or not: a short number
// has no quotes to take off, so it is read before the field is unquoted.
FieldFault unquoteAndReadNumberField(std::string_view field, bool decimalComma, double& value);
NAROZE_HOT_INLINE FieldFault readNumberFromField(std::string_view field, bool decimalComma, double& value) {
    if (short_number::value(field, value)) return FieldFault::none;
    return unquoteAndReadNumberField(field, decimalComma, value);
}

// The fault of field `index` (counted from 0) as a failed record's answer.
void appendFieldFault(TextBuffer& out, FieldFault fault, std::size_t index);

// Reads `count` number fields; on a fault, appends it and returns false.
bool readNumberFields(const std::string_view* fields, std::size_t count, const RecordFormat& format, double* values,
                      TextBuffer& out);

inline char outputDelimiter(const RecordFormat& format) { return format.delimiter == 0 ? ' ' : format.delimiter; }

// A coordinate as the dialogue's result field, without its leading blanks.
void appendCoordinateByPaddedField(TextBuffer& out, double value, const RecordFormat& format);
NAROZE_HOT_INLINE void appendCoordinate(TextBuffer& out, double value, const RecordFormat& format) {
    char* const field = out.room(fixedFieldCapacity(5, 17));
    std::size_t length;
    if (!kept_field::writeField(field, value, format.decimals, length)) {
        appendCoordinateByPaddedField(out, value, format);
        return;
    }
    if (format.decimalComma) {  // no blanks in front to take off
        for (std::size_t i = 0; i < length; ++i) field[i] = field[i] == '.' ? ',' : field[i];
    }
    out.commit(length);
}

// Two coordinates with the output delimiter between them, in one room where
// both fields come from their products.
NAROZE_HOT_INLINE void appendPoint(TextBuffer& out, double x, double y, const RecordFormat& format) {
    constexpr std::size_t kField = fixedFieldCapacity(5, 17);
    char* const text = out.room(2 * kField);
    std::size_t xLength, yLength;
    if (kept_field::writeField(text, x, format.decimals, xLength) &&
        kept_field::writeField(text + xLength + 1, y, format.decimals, yLength)) {
        text[xLength] = outputDelimiter(format);  // after the first field's wider stores
        const std::size_t length = xLength + 1 + yLength;
        if (format.decimalComma) {
            for (std::size_t i = 0; i < length; ++i) {
                if (i != xLength && text[i] == '.') text[i] = ',';
            }
        }
        out.commit(length);
        return;
    }
    appendCoordinate(out, x, format);
    out.append(outputDelimiter(format));
    appendCoordinate(out, y, format);
}


// The record's fields, each followed by the output delimiter.
void appendEchoedFields(TextBuffer& out, const std::string_view* fields, std::size_t count, const RecordFormat& format);

// The header line, with the columns that the rows have: with --echo the names
// of the input's first `fields` columns, then the result columns (`columns`,
// separated by blanks).
void appendHeader(TextBuffer& out, std::string_view line, std::size_t fields, std::string_view columns,
                  const RecordFormat& format);

}  // namespace naroze::records
