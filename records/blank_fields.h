#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "numbers/hot_inline.h"
#include "records/blank_mask.h"

namespace naroze::records {

// A split that meets a quoted field it cannot read returns the field's place
// (from 0) with one of these bits: a quote that no quote closes, or text after
// the closing quote. A line without a quote never gets one.
constexpr std::size_t kUnclosedQuote = ~(~std::size_t{0} >> 1);
constexpr std::size_t kTextAfterQuote = kUnclosedQuote >> 1;
constexpr std::size_t kQuoteFaults = kUnclosedQuote | kTextAfterQuote;

// The blank-separated fields from the field at `from` on, read byte by byte,
// after `count` fields found: where a field begins with a quote.
std::size_t splitBlankFieldsFrom(std::string_view line, std::size_t from, std::string_view* fields,
                                 std::size_t expected, std::size_t count);

// The fields of a line separated by blanks and tabs: keeps the first `expected`
// + 1 in `fields` and returns how many there are; no field is empty. A field
// that begins with a quote runs to its closing quote, blanks inside it included.
NAROZE_HOT_INLINE std::size_t splitBlankFields(std::string_view line, std::string_view* fields, std::size_t expected) {
    // 64 bytes at a time, each block's fields from its mask of blanks: a field
    // starts at a byte that is no blank after one that is, and ends at a blank
    // after a byte that is not. Starts and ends take turns.
    const char* const begin = line.data();
    std::size_t count = 0;
    auto field = [&](std::size_t from, std::size_t to) {
        if (count <= expected) fields[count] = {begin + from, to - from};
        ++count;
    };
    std::size_t open = 0;
    bool inField = false;
    std::uint64_t carry = 1;  // the byte before the line counts as a blank
    for (std::size_t block = 0; block < line.size(); block += 64) {
        const std::size_t available = line.size() - block < 64 ? line.size() - block : 64;
        const std::uint64_t blank = blankMask(begin, begin + block, available);
        const std::uint64_t before = (blank << 1) | carry;
        std::uint64_t starts = ~blank & before, ends = blank & ~before;
        carry = blank >> 63;
        if (inField) {
            if (ends == 0) continue;
            field(open, block + static_cast<std::size_t>(std::countr_zero(ends)));
            ends &= ends - 1;
            inField = false;
        }
        for (; starts != 0; starts &= starts - 1) {
            const std::size_t from = block + static_cast<std::size_t>(std::countr_zero(starts));
            if (begin[from] == '"') [[unlikely]] return splitBlankFieldsFrom(line, from, fields, expected, count);
            if (ends == 0) {
                open = from;
                inField = true;
                break;
            }
            field(from, block + static_cast<std::size_t>(std::countr_zero(ends)));
            ends &= ends - 1;
        }
    }
    if (inField) field(open, line.size());
    return count;
}

}  // namespace naroze::records
