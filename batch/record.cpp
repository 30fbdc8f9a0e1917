/*
 * Turns one input line into one piece of output text: the line copied, a point, or an ERROR
 * message. Two entry points differ in how they obtain the six fields, then share one routine that
 * checks them, computes the corner and writes it. A bad field or a trapped floating-point
 * condition becomes text and a returned kind, so a run can go on to the next record.
 */
#include "batch/record.h"

#include <algorithm>

#include "extended/float_trap.h"
#include "geometry/interpolate_corner.h"
#include "records/fields.h"

namespace naroze::batch {
namespace {

using namespace records;

constexpr std::size_t kFieldCount = 6;
constexpr std::size_t kAxisField = 4;  // counted from 0
constexpr std::string_view kFieldNames = "xA yA xB yB axis known";

// Short printable answers are shown in the message; others only named.
void appendAxisFault(TextBuffer& out, std::string_view axis, std::size_t number) {
    out.append("ERROR Invalid axis in field ");
    // Places are counted from 0 and shown from 1, so the axis at place 4 is reported as field 5.
    appendDecimal(out, number + 1);
    // The double quote is excluded because the message itself puts the text between quotes. A
    // lower-case x is shown as ("x"), while 17 characters leave only the field number.
    const bool showable = !axis.empty() && axis.size() <= 16 && std::all_of(axis.begin(), axis.end(), [](char c) {
        return c >= ' ' && c <= '~' && c != '"';
    });
    if (showable) {
        out.append(" (\"");
        out.append(axis);
        out.append("\")");
    } else if (axis.empty()) {
        out.append(" (empty)");
    }
    out.append(": X or Y expected");
}

void appendTrap(TextBuffer& out, FloatCondition condition) {
    // There is no default case: a condition added to FloatCondition needs its own text here, or
    // the record would fail with no message.
    switch (condition) {
    case FloatCondition::divisionByZero: out.append("ERROR EZeroDivide: Floating point division by zero"); return;
    case FloatCondition::invalidOperation: out.append("ERROR EInvalidOp: Invalid floating point operation"); return;
    case FloatCondition::overflow: out.append("ERROR EOverflow: Floating point overflow"); return;
    }
}

// The six fields of a record; `numbers` gives their places in the record
// where they are chosen columns, `echoed` the fields of `line` that --echo writes.
NAROZE_HOT_INLINE LineKind answerFields(std::string_view line, const std::string_view* fields, const std::size_t* numbers,
                                        const std::string_view* echoed, std::size_t echoedCount,
                                        const RecordFormat& format, TextBuffer& out) {
    double values[kFieldCount];  // the axis's place is never read
#if !defined(__EMSCRIPTEN__)  // the page is built for size
#pragma GCC unroll 6           // each field's checks decided at compile time
#endif
    // Fields are checked from left to right and the first fault ends the record, so a bad axis is
    // reported before a bad known value.
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        if (i == kAxisField) {
            const std::string_view axis = unquoted(fields[i]);
            if (axis != "X" && axis != "Y") {
                appendAxisFault(out, axis, numbers == nullptr ? i : numbers[i]);
                return LineKind::failed;
            }
            continue;
        }
        const FieldFault fault = readNumberField(fields[i], format.decimalComma, values[i]);
        if (fault != FieldFault::none) {
            appendFieldFault(out, fault, numbers == nullptr ? i : numbers[i]);
            return LineKind::failed;
        }
    }

    Point found{};
    // Nothing has been appended for this record yet, so a trap's message stands alone. Other
    // exceptions pass through to the caller.
    try {
        found = interpolateCorner(values[0], values[1], values[2], values[3], unquoted(fields[kAxisField]), values[5]);
    } catch (const FloatTrap& trap) {
        appendTrap(out, trap.condition);
        return LineKind::failed;
    }

    if (format.echo) appendEchoedFields(out, line, echoed, echoedCount, format);
    appendPoint(out, found.x, found.y, format);
    return LineKind::answer;
}

}  // namespace

LineKind answerChosenColumns(std::string_view line, const RecordFormat& format, TextBuffer& out) {
    // This test comes before any splitting, so a copied line is never counted as a record with
    // missing fields.
    if (isCopiedLine(line, format.delimiter)) {
        out.append(line);
        return LineKind::copied;
    }
    // Kept between calls to reuse its storage, one per thread. The views taken from it are used up
    // before the next call.
    thread_local PickedFields picked;
    if (!pickColumns(line, format.delimiter, format.columns, picked, out)) return LineKind::failed;
    // An open range makes the count depend on the line: 3- on a line of seven fields picks five
    // values.
    if (picked.values.size() != kFieldCount) {
        appendFieldCountFault(out, picked.values.size(), kFieldCount, kFieldNames);
        return LineKind::failed;
    }
    return answerFields(line, picked.values.data(), picked.numbers.data(), picked.all.data(), picked.all.size(), format,
                        out);
}

LineKind answerOwnFields(std::string_view line, const RecordFormat& format, TextBuffer& out) {
    if (isCopiedLine(line, format.delimiter)) {
        out.append(line);
        return LineKind::copied;
    }
    std::string_view fields[kFieldCount + 1];
    const std::size_t count = splitFields(line, format.delimiter, fields, kFieldCount);
    if (count != kFieldCount) {
        appendFieldCountFault(out, count, kFieldCount, kFieldNames);
        return LineKind::failed;
    }
    // Without chosen columns a field's index is already its place, so no table of numbers is
    // passed, and the same six fields serve for the echo.
    return answerFields(line, fields, nullptr, fields, kFieldCount, format, out);
}

LineKind answerLine(std::string_view line, const RecordFormat& format, TextBuffer& out) {
    return format.columns.empty() ? answerOwnFields(line, format, out) : answerChosenColumns(line, format, out);
}

void answerHeader(std::string_view line, const RecordFormat& format, TextBuffer& out) {
    appendHeader(out, line, "x y", format);
}

}  // namespace naroze::batch
