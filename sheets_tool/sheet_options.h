#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_options.h"
#include "sheets/sheet_index.h"

namespace naroze::sheets_tool {

enum class Command { frame, cover, coverRecords, find, crossScale, crossSheet };

struct SheetOptions {
    Command command = Command::find;
    records::RecordOptions records;  // its inputs are the ids for frame, the numbers for cover
    sheets::Scale scale = sheets::Scale::s10000;
    sheets::Sheet sheet{};  // of cross --sheet
    bool vertexNumbers = false;  // of cross --scale: where each crossing lies along the line
    std::size_t wktField = 0;    // find and cross --scale: the field (from 1) of a geometry; 0 none
    bool wkb = false;            // the geometries are hex WKB, not WKT
    bool pieces = false;         // of cross --scale --wkt: a row a piece, not a crossing
};

// The command line after the program name; nothing with the error's message
// for a usage error. --help and --version are found in records.
std::optional<SheetOptions> parseSheetOptions(const std::vector<std::string_view>& arguments,
                                              records::UsageError& error);

// "ERROR Invalid sheet id (\"6.179.12.5\")", the id shown where it is short and printable.
std::string invalidIdMessage(std::string_view id);

std::string_view helpText();

}  // namespace naroze::sheets_tool
