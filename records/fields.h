#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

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
// fields after the `expected`th (a spreadsheet pads its rows to its widest). A
// field that begins with a quote runs to its closing quote, the delimiter and
// doubled quotes inside it being its text, and is kept with its quotes; a quote
// that cannot be read gives a fault of kQuoteFaults. `every`, where given, gets
// all the fields, empty ones too.
std::size_t splitDelimitedFields(std::string_view line, char delimiter, std::string_view* fields, std::size_t expected,
                                 std::vector<std::string_view>* every = nullptr);
inline std::size_t splitFields(std::string_view line, char delimiter, std::string_view* fields, std::size_t expected) {
    return delimiter == 0 ? splitBlankFields(line, fields, expected) : splitDelimitedFields(line, delimiter, fields, expected);
}

// Every field of the line as written, empty ones too; on a quote fault the
// fields before the faulty one. Returns what splitFields returns for all of them.
std::size_t splitEveryField(std::string_view line, char delimiter, std::vector<std::string_view>& fields);

// A quoted field is read without its quotes.
inline std::string_view unquoted(std::string_view field) {
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') return field.substr(1, field.size() - 2);
    return field;
}

// "ERROR Unclosed quote in field 3" or "ERROR Text after the closing quote in
// field 3" for a split's quote fault.
void appendQuoteFault(TextBuffer& out, std::size_t fault);

void appendDecimal(TextBuffer& out, std::uint64_t n);

// "ERROR Missing fields: 5 fields, 6 expected (xA yA xB yB axis known)" and
// its "Extra fields" twin; `names` is the list in the parentheses. A count
// that is a quote fault is that fault.
void appendFieldCountFault(TextBuffer& out, std::size_t count, std::size_t expected, std::string_view names);

enum class FieldFault { none, empty, invalid, decimalComma, thousandsSeparator, overflow };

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

// The fields of the record `line` as written, empty ones and quotes included,
// each followed by the output delimiter: `fields` where they are all of them
// (their last one ends the line), else the line's own, split again.
void appendEchoedFields(TextBuffer& out, std::string_view line, const std::string_view* fields, std::size_t count,
                        const RecordFormat& format);
void appendEchoedLine(TextBuffer& out, std::string_view line, const RecordFormat& format);

// A failed record's answer from `start` on, its error, put after the record's
// echoed fields, where the first result would be.
void echoFailedRecord(TextBuffer& out, std::size_t start, std::string_view line, const RecordFormat& format);

// The header line, with the columns that the rows have: with --echo the input's
// names, as a record's fields are echoed, then the result columns (`columns`,
// separated by blanks).
void appendHeader(TextBuffer& out, std::string_view line, std::string_view columns, const RecordFormat& format);

}  // namespace naroze::records
