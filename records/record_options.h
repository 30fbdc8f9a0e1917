#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_format.h"

namespace naroze::records {

// The options that every record program reads.
struct RecordOptions {
    RecordFormat format;
    bool header = false;              // the first line of each file names the columns
    std::vector<std::string> inputs;  // "-" is standard input; none means standard input
    bool help = false;
    bool version = false;
};

struct UsageError {
    std::string message;
};

// An option of one program's own that takes a value, or none when it is a
// flag; `take` refuses a value by returning false with the error's message set.
struct ValueOption {
    std::string_view name;
    bool (*take)(void* context, std::string_view value, UsageError& error);
    void* context;
    bool flag = false;
};

// The command line after the program name (and its command, where it has one).
std::optional<RecordOptions> parseRecordOptions(const std::vector<std::string_view>& arguments,
                                                std::span<const ValueOption> own, UsageError& error);

}  // namespace naroze::records
