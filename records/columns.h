#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "records/text_buffer.h"

namespace naroze::records {

struct UsageError;

// A run of a record's fields, counted from 1; `last` 0 runs to the record's last field.
struct ColumnRange {
    std::size_t first = 0;
    std::size_t last = 0;
    friend bool operator==(const ColumnRange&, const ColumnRange&) = default;
};

// The fields that hold a record's values, in order; empty: the record's own
// fields in order.
class ColumnList {
public:
    bool empty() const { return ranges_.empty(); }
    const ColumnRange* begin() const { return ranges_.data(); }
    const ColumnRange* end() const { return ranges_.data() + ranges_.size(); }
    void add(ColumnRange range) { ranges_.push_back(range); }

private:
    std::vector<ColumnRange> ranges_;
};

// "2,3", "3,2", "2-7", "3-", of any length. Nothing for a list that names no
// field, a field 0, a range that runs backwards or any other text.
std::optional<ColumnList> columnListFrom(std::string_view text);

// False with the usage error's message when a list of a fixed count names fewer
// than `least` or more than `most` fields, or with `pairs` an odd count.
bool columnsFit(const ColumnList& columns, std::size_t least, std::size_t most, bool pairs, UsageError& error);

// A record's fields as the columns pick them. Kept per thread, reused from
// record to record: a record's fields are views of its line.
struct PickedFields {
    std::vector<std::string_view> all;      // every field of the record as written, empty ones too
    std::vector<std::string_view> values;   // the picked ones, in the list's order
    std::vector<std::size_t> numbers;       // each picked field's place in the record, from 0
};

// Every field of the line, without the empty ones that pad a delimited row
// after its last value; returns their count, or the split's quote fault.
std::size_t splitAllFields(std::string_view line, char delimiter, std::vector<std::string_view>& fields);

// Picks the fields; false with "ERROR Missing field N: the record has M fields"
// appended when the record lacks a listed one, or with its quote fault.
bool pickColumns(std::string_view line, char delimiter, const ColumnList& columns, PickedFields& picked,
                 TextBuffer& out);

}  // namespace naroze::records
