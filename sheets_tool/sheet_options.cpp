#include "sheets_tool/sheet_options.h"

#include <array>

namespace naroze::sheets_tool {
namespace {

std::optional<Command> commandFrom(std::string_view name) {
    if (name == "frame") return Command::frame;
    if (name == "cover") return Command::cover;
    if (name == "find") return Command::find;
    if (name == "cross") return Command::crossScale;
    return std::nullopt;
}

}  // namespace

std::optional<SheetOptions> parseSheetOptions(const std::vector<std::string_view>& arguments,
                                              records::UsageError& error) {
    SheetOptions options;
    if (arguments.empty()) {
        error.message = "a command is needed: frame, cover, find or cross";
        return std::nullopt;
    }
    // --help and --version stand alone, before any command.
    if (arguments[0] == "-h" || arguments[0] == "--help" || arguments[0] == "--version") {
        if (arguments.size() == 1) {
            options.records.help = arguments[0] != "--version";
            options.records.version = arguments[0] == "--version";
            return options;
        }
    }
    const std::optional<Command> command = commandFrom(arguments[0]);
    if (!command) {
        error.message = "unknown command '" + std::string(arguments[0]) + "': frame, cover, find or cross";
        return std::nullopt;
    }
    options.command = *command;
    struct Given {
        SheetOptions& options;
        bool scale = false, sheet = false;
    } given{options};
    const std::array<records::ValueOption, 2> own = {{
        {"--scale",
         [](void* context, std::string_view value, records::UsageError& e) {
             Given& g = *static_cast<Given*>(context);
             const std::optional<sheets::Scale> scale = sheets::scaleFrom(value);
             if (!scale) {
                 e.message = "invalid scale '" + std::string(value) + "': 1:10000, 1:5000, 1:2000, 1:1000 or 1:500";
                 return false;
             }
             g.options.scale = *scale;
             g.scale = true;
             return true;
         },
         &given},
        {"--sheet",
         [](void* context, std::string_view value, records::UsageError& e) {
             Given& g = *static_cast<Given*>(context);
             const std::optional<sheets::Sheet> sheet = sheets::sheetFromId(value);
             if (!sheet) {
                 e.message = "invalid sheet id '" + std::string(value) + "'";
                 return false;
             }
             g.options.sheet = *sheet;
             g.sheet = true;
             return true;
         },
         &given},
    }};
    const std::vector<std::string_view> rest(arguments.begin() + 1, arguments.end());
    std::optional<records::RecordOptions> parsed = records::parseRecordOptions(rest, own, error);
    if (!parsed) return std::nullopt;
    options.records = std::move(*parsed);
    if (options.records.help || options.records.version) return options;

    const bool hasScale = given.scale, hasSheet = given.sheet;
    const bool listing = options.command == Command::frame || options.command == Command::cover;
    if (listing && (options.records.header || options.records.format.echo)) {
        error.message = "--header and --echo are for find and cross, which read records";
        return std::nullopt;
    }
    switch (options.command) {
    case Command::frame:
        if (hasScale || hasSheet) {
            error.message = "frame takes sheet ids only; the id tells the scale";
            return std::nullopt;
        }
        if (options.records.inputs.empty()) {
            error.message = "frame needs at least one sheet id";
            return std::nullopt;
        }
        break;
    case Command::cover:
        if (!hasScale || hasSheet || options.records.inputs.size() != 4) {
            error.message = "cover needs --scale S and four numbers: xS yW xN yE";
            return std::nullopt;
        }
        break;
    case Command::find:
        if (!hasScale || hasSheet) {
            error.message = "find needs --scale S";
            return std::nullopt;
        }
        break;
    case Command::crossScale:
    case Command::crossSheet:
        if (hasScale == hasSheet) {
            error.message = "cross needs either --scale S or --sheet ID";
            return std::nullopt;
        }
        if (hasSheet) options.command = Command::crossSheet;
        break;
    }
    return options;
}

std::string_view helpText() {
    return "Usage: naroze-sheets COMMAND [OPTIONS] [FILE...]\n"
           "The sheets of the PL-2000 index (ids such as 6.179.12.20) and where a line\n"
           "crosses their frames, with the digits of the naroze dialogue. X is the\n"
           "northing, Y the easting with the zone (5 to 8) as its millions.\n"
           "\n"
           "Commands:\n"
           "  frame ID...         each sheet's id, scale, south-west and north-east corner\n"
           "  cover --scale S xS yW xN yE\n"
           "                      the sheets that overlap the rectangle, in rows from\n"
           "                      the north, each row west to east\n"
           "  find --scale S      records X Y: the sheet that holds each point\n"
           "  cross --scale S     records xA yA xB yB: the sheets that segment AB runs\n"
           "                      through, from A to B, with the crossing point between\n"
           "                      each two: ID1 x y ID2 x y ID3 ...\n"
           "  cross --sheet ID    records xA yA xB yB: the part of AB on that sheet, its\n"
           "                      frame included: xFrom yFrom xTo yTo, or OUTSIDE\n"
           "\n"
           "S is 1:10000, 1:5000, 1:2000, 1:1000 or 1:500 (or the bare denominator).\n"
           "A point on a frame line belongs to the sheet north or east of it.\n"
           "\n"
           "Options (records are read as naroze-batch reads them):\n"
           "  -d, --delimiter C   fields are separated by exactly the character C\n"
           "                      (',' ';' or '\\t'), blanks around a field ignored;\n"
           "                      by default any run of blanks and tabs separates them\n"
           "      --header        the first line of each file is a header; it is\n"
           "                      answered with the names of the result columns\n"
           "      --decimal-comma a comma is the decimal point, in the records and in\n"
           "                      the coordinates written (not with ',' as the delimiter)\n"
           "      --decimals N    N digits after the point of the coordinates, 0 to 17\n"
           "                      (default 2)\n"
           "      --echo          write the record's fields before the results\n"
           "  -h, --help          show this help and exit\n"
           "      --version       show the version and exit\n"
           "\n"
           "Exit status: 0 when every record or id gave its answer, 1 when any failed or\n"
           "the output could not be written, 2 for a usage error or a file that cannot\n"
           "be read.\n";
}

}  // namespace naroze::sheets_tool
