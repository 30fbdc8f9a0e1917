#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "records/record_format.h"

// What the answers to records of segments and lines share.
namespace naroze::sheets_tool {

// The fields of a record that hold its numbers, with their places in the record
// (none: the first ones, in order) and the fields that --echo writes.
struct RecordFields {
    const std::string_view* values = nullptr;
    std::size_t count = 0;
    const std::size_t* numbers = nullptr;
    const std::string_view* echoed = nullptr;
    std::size_t echoedCount = 0;
};

// A record's fields: the chosen columns, or the line's own, kept in `fields`
// (`expected` + 1 of them) or, for a line of more with `wholeLine`, per thread.
// Nothing with the failure appended when the record lacks a chosen field.
std::optional<RecordFields> recordFields(std::string_view line, const records::RecordFormat& format,
                                         std::string_view* fields, std::size_t expected, bool wholeLine,
                                         records::TextBuffer& out);

// The zone of segment AB (v: xA yA xB yB), or the failure appended.
std::optional<int> segmentZone(const double* v, records::TextBuffer& out);

// The zone of vertex `k` (counted from 0) of a line whose vertices before it
// are in `zone` (none before vertex 0), or the failure appended.
std::optional<int> vertexZone(double x, double y, std::size_t k, std::optional<int> zone, records::TextBuffer& out);

// The zone of a line's vertices, or the failure appended, naming the vertex from 0.
std::optional<int> lineZone(const double* v, std::size_t vertices, records::TextBuffer& out);

// Whether a record of `count` numbers is a line's (pairs, at least two), else the failure appended.
bool lineFieldCount(std::size_t count, records::TextBuffer& out);

}  // namespace naroze::sheets_tool
