/*
 * Reads a command line into RecordOptions in one pass from left to right: each argument is an
 * input or an option, whose name and value are separated before the option is acted on. A
 * program's own options are looked up before the shared ones, so on an equal name the program's
 * own wins. The first fault sets the error's message and ends the parse with nothing, though own
 * options taken before it have already acted on their context.
 */
#include "records/record_options.h"

#include <algorithm>
#include <charconv>

namespace naroze::records {
namespace {

// A separator must not be a character that a number or an axis can hold.
bool usableDelimiter(char c) {
    const bool letterOrDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // A comma passes here, as it clashes only with --decimal-comma. '\0' is refused because a
    // delimiter of 0 in RecordFormat means runs of blanks and tabs.
    return !letterOrDigit && c != '.' && c != '+' && c != '-' && c != '"' && c != '#' && c != '\n' && c != '\r' &&
           c != '\0';
}

std::optional<char> delimiterFrom(std::string_view text) {
    // The first form is two typed characters, a backslash and a t; a real tab character passes the
    // test below.
    if (text == "\\t" || text == "tab" || text == "TAB") return '\t';
    if (text.size() == 1 && usableDelimiter(text[0])) return text[0];
    return std::nullopt;
}

std::optional<int> decimalsFrom(std::string_view text) {
    int n = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The coordinate writers in fields.h ask for room with fixedFieldCapacity(5, 17), so a higher
    // limit here needs more room there.
    if (ec != std::errc{} || end != text.data() + text.size() || n < 0 || n > 17) return std::nullopt;
    return n;
}

}  // namespace

std::optional<RecordOptions> parseRecordOptions(const std::vector<std::string_view>& arguments,
                                                std::span<const ValueOption> own, UsageError& error) {
    RecordOptions options;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (onlyFiles || argument == "-" || argument.empty() || argument[0] != '-') {
            options.inputs.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            onlyFiles = true;
            continue;
        }
        // An option's value: after "=", glued to a short option, or the next argument.
        std::string_view name = argument;
        // Kept apart from an empty value: "--decimals=" has one, which decimalsFrom refuses, while
        // "--decimals" has none and takes the next argument.
        std::optional<std::string_view> value;
        if (argument.starts_with("--")) {
            if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
                name = argument.substr(0, equals);
                value = argument.substr(equals + 1);
            }
        } else if (argument.size() > 2) {
            name = argument.substr(0, 2);
            // No "=" is skipped in a short option: "-d;" gives ";", but "-d=;" gives "=;", which
            // is refused as two characters.
            value = argument.substr(2);
        }
        const auto ownOption = std::find_if(own.begin(), own.end(), [&](const ValueOption& o) { return o.name == name; });
        const bool takesValue = name == "-d" || name == "--delimiter" || name == "--decimals" || name == "--columns" ||
                                (ownOption != own.end() && !ownOption->flag);
        if (takesValue && !value) {
            if (i + 1 == arguments.size()) {
                error.message = "option '" + std::string(name) + "' needs a value";
                return std::nullopt;
            }
            // The next argument is the value whatever it looks like, so "--decimals --echo" fails
            // on "--echo" as a number. Advancing i keeps it from being read again as an input.
            value = arguments[++i];
        }
        // Short flags cannot be joined: "-hx" splits into "-h" and "x" and is reported whole as
        // unknown.
        if (!takesValue && value) {
            error.message = argument.starts_with("--") ? "option '" + std::string(name) + "' takes no value"
                                                       : "unknown option '" + std::string(argument) + "'";
            return std::nullopt;
        }
        if (ownOption != own.end()) {
            // A flag's `take` gets an empty value.
            if (!ownOption->take(ownOption->context, value.value_or(std::string_view()), error)) return std::nullopt;
        } else if (name == "-d" || name == "--delimiter") {
            const std::optional<char> delimiter = delimiterFrom(*value);
            if (!delimiter) {
                error.message = "invalid delimiter '" + std::string(*value) +
                                "': one character that no number or axis holds, such as , ; or \\t";
                return std::nullopt;
            }
            options.format.delimiter = *delimiter;
        } else if (name == "--decimals") {
            const std::optional<int> decimals = decimalsFrom(*value);
            if (!decimals) {
                error.message = "invalid number of decimals '" + std::string(*value) + "': 0 to 17";
                return std::nullopt;
            }
            options.format.decimals = *decimals;
        } else if (name == "--columns") {
            // Only the form of the list is checked here; how many fields it may name is for
            // columnsFit, with the limits its caller gives.
            const std::optional<ColumnList> columns = columnListFrom(*value);
            if (!columns) {
                error.message = "invalid column list '" + std::string(*value) +
                                "': field numbers from 1 and ranges, joined by commas, such as 2,3 or 2-7 or 3-";
                return std::nullopt;
            }
            options.format.columns = *columns;
        } else if (name == "--header") {
            options.header = true;
        } else if (name == "--decimal-comma") {
            options.format.decimalComma = true;
        } else if (name == "--echo") {
            options.format.echo = true;
        } else if (name == "-h" || name == "--help") {
            options.help = true;
        } else if (name == "--version") {
            options.version = true;
        } else {
            error.message = "unknown option '" + std::string(argument) + "'";
            return std::nullopt;
        }
    }
    // Checked after the loop, so that the clash is found whichever of the two options came first.
    if (options.format.decimalComma && options.format.delimiter == ',') {
        error.message = "--decimal-comma cannot be used with ',' as the delimiter";
        return std::nullopt;
    }
    return options;
}

}  // namespace naroze::records
