#include "batch/options.h"

#include <charconv>

namespace naroze::batch {
namespace {

// A separator must not be a character that a number or an axis can hold.
bool usableDelimiter(char c) {
    const bool letterOrDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return !letterOrDigit && c != '.' && c != '+' && c != '-' && c != '"' && c != '#' && c != '\n' && c != '\r' &&
           c != '\0';
}

std::optional<char> delimiterFrom(std::string_view text) {
    if (text == "\\t" || text == "tab" || text == "TAB") return '\t';
    if (text.size() == 1 && usableDelimiter(text[0])) return text[0];
    return std::nullopt;
}

std::optional<int> decimalsFrom(std::string_view text) {
    int n = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || end != text.data() + text.size() || n < 0 || n > 17) return std::nullopt;
    return n;
}

}  // namespace

std::optional<Options> parseOptions(const std::vector<std::string_view>& arguments, UsageError& error) {
    Options options;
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
        std::optional<std::string_view> value;
        if (argument.starts_with("--")) {
            if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
                name = argument.substr(0, equals);
                value = argument.substr(equals + 1);
            }
        } else if (argument.size() > 2) {
            name = argument.substr(0, 2);
            value = argument.substr(2);
        }
        const bool takesValue = name == "-d" || name == "--delimiter" || name == "--decimals";
        if (takesValue && !value) {
            if (i + 1 == arguments.size()) {
                error.message = "option '" + std::string(name) + "' needs a value";
                return std::nullopt;
            }
            value = arguments[++i];
        }
        if (!takesValue && value) {
            error.message = argument.starts_with("--") ? "option '" + std::string(name) + "' takes no value"
                                                       : "unknown option '" + std::string(argument) + "'";
            return std::nullopt;
        }
        if (name == "-d" || name == "--delimiter") {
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
    if (options.format.decimalComma && options.format.delimiter == ',') {
        error.message = "--decimal-comma cannot be used with ',' as the delimiter";
        return std::nullopt;
    }
    return options;
}

std::string_view helpText() {
    return "Usage: naroze-batch [OPTIONS] [FILE...]\n"
           "Finds, for each record, the corner of a map sheet's section frame on line AB:\n"
           "the point of the line with the known X or Y. A record is one line of six\n"
           "fields: xA yA xB yB axis known, where axis is X (the corner's X is known)\n"
           "or Y (its Y is known). Reads the FILEs in order, or standard input when none\n"
           "is given or a FILE is '-'. Writes one line per input line: x and y of the\n"
           "point, ERROR and the cause for a record that fails, blank and comment (#)\n"
           "lines unchanged.\n"
           "\n"
           "Options:\n"
           "  -d, --delimiter C   fields are separated by exactly the character C\n"
           "                      (',' ';' or '\\t'), blanks around a field ignored;\n"
           "                      by default any run of blanks and tabs separates them\n"
           "      --header        the first line of each file is a header; it is copied\n"
           "                      with the columns x and y added\n"
           "      --decimal-comma a comma is the decimal point, in the records and in\n"
           "                      the results (not with ',' as the delimiter)\n"
           "      --decimals N    N digits after the point in the results, 0 to 17\n"
           "                      (default 2)\n"
           "      --echo          write the six fields of the record before the results\n"
           "  -h, --help          show this help and exit\n"
           "      --version       show the version and exit\n"
           "\n"
           "Exit status: 0 when every record gave a point, 1 when any record failed or\n"
           "the output could not be written, 2 for a usage error or a file that cannot\n"
           "be read.\n";
}

}  // namespace naroze::batch
