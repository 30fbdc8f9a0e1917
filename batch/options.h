#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "records/record_options.h"

namespace naroze::batch {

using records::RecordFormat;
using records::UsageError;
using Options = records::RecordOptions;

// The command line after the program name.
std::optional<Options> parseOptions(const std::vector<std::string_view>& arguments, UsageError& error);

std::string_view helpText();

}  // namespace naroze::batch
