#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace naroze::batch {

// How records are read and results written.
struct RecordFormat {
    char delimiter = 0;         // 0: any run of blanks and tabs separates fields
    bool decimalComma = false;  // a comma is the decimal point, in and out
    int decimals = 2;           // digits after the point of each result
    bool echo = false;          // the six fields before the results
};

struct Options {
    RecordFormat format;
    bool header = false;              // the first line of each file names the columns
    std::vector<std::string> inputs;  // "-" is standard input; none means standard input
    bool help = false;
    bool version = false;
};

struct UsageError {
    std::string message;
};

// The command line after the program name.
std::optional<Options> parseOptions(const std::vector<std::string_view>& arguments, UsageError& error);

std::string_view helpText();

}  // namespace naroze::batch
