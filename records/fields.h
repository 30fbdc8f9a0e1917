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

// A field that the short reading leaves, as readNumberField reads it.
FieldFault readFieldByGrammar(std::string_view field, bool decimalComma, double& value);

// A field as it stands in the record, in double quotes or not, read as the
// dialogue reads a typed number. A short number has no quotes to take off, so it
// is read first, inline; every other field goes on to the whole grammar.
NAROZE_HOT_INLINE FieldFault readNumberField(std::string_view field, bool decimalComma, double& value) {
    if (short_number::value(field, value)) return FieldFault::none;
    return readFieldByGrammar(field, decimalComma, value);
}

// The fault of field `index` (counted from 0) as a failed record's answer.
void appendFieldFault(TextBuffer& out, FieldFault fault, std::size_t index);

// Reads `count` number fields; on a fault, appends it, naming the field of an
// overflow too, and returns false. `numbers` gives each field's place in the
// record (from 0) where the fields are chosen columns.
bool readNumberFields(const std::string_view* fields, std::size_t count, const RecordFormat& format, double* values,
                      TextBuffer& out, const std::size_t* numbers = nullptr);

inline char outputDelimiter(const RecordFormat& format) { return format.delimiter == 0 ? ' ' : format.delimiter; }

// A coordinate as the dialogue's result field, without its leading blanks.
void appendCoordinateByPaddedField(TextBuffer& out, double value, const RecordFormat& format);

// The field at `field` (fixedFieldCapacity(5, 17) characters) where it comes
// from its product, which puts no blanks in front; false leaves it to the padded
// field's route.
NAROZE_HOT_INLINE void putDecimalComma(char* field, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) field[i] = field[i] == '.' ? ',' : field[i];
}

NAROZE_HOT_INLINE bool writeCoordinate(char* field, double value, const RecordFormat& format, std::size_t& length) {
    if (!kept_field::writeField(field, value, format.decimals, length)) return false;
    if (format.decimalComma) putDecimalComma(field, length);
    return true;
}

NAROZE_HOT_INLINE void appendCoordinate(TextBuffer& out, double value, const RecordFormat& format) {
    std::size_t length;
    if (writeCoordinate(out.room(fixedFieldCapacity(5, 17)), value, format, length)) {
        out.commit(length);
    } else {
        appendCoordinateByPaddedField(out, value, format);
    }
}

// Two coordinates with the output delimiter between them, in one room where
// both fields come from their products.
NAROZE_HOT_INLINE void appendPoint(TextBuffer& out, double x, double y, const RecordFormat& format) {
    constexpr std::size_t kField = fixedFieldCapacity(5, 17);
    char* const text = out.room(2 * kField);
    std::size_t xLength, yLength;
    if (writeCoordinate(text, x, format, xLength) && writeCoordinate(text + xLength + 1, y, format, yLength)) {
        text[xLength] = outputDelimiter(format);  // after the first field's wider stores
        out.commit(xLength + 1 + yLength);
        return;
    }
    appendCoordinate(out, x, format);
    out.append(outputDelimiter(format));
    appendCoordinate(out, y, format);
}

// The record's fields, each followed by the output delimiter.
void appendEchoedFields(TextBuffer& out, const std::string_view* fields, std::size_t count, const RecordFormat& format);

// The header line, with the columns that the rows have: with --echo the names
// of the input's first `fields` columns (all of them with chosen columns), then
// the result columns (`columns`, separated by blanks).
void appendHeader(TextBuffer& out, std::string_view line, std::size_t fields, std::string_view columns,
                  const RecordFormat& format);

}  // namespace naroze::records
