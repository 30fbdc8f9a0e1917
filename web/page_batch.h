#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace naroze::web {

struct PageBatchResult {
    std::string output;  // what the program writes to standard output
    std::string errors;  // its standard error: usage errors and the failed records
    int status;          // its exit status
};

// The batch tool, as on its command line, over records held in memory. The
// records are its standard input; lines end with a line feed.
PageBatchResult runPageBatch(std::string_view records, const std::vector<std::string_view>& arguments);

// The sheets program likewise: its command and options as on its command line.
PageBatchResult runPageSheets(std::string_view records, const std::vector<std::string_view>& arguments);

}  // namespace naroze::web
