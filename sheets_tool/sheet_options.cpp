/*
 * Turns the command line into one checked set of options, or into the message of a usage error.
 * The first argument names the command; the rest go through the shared record option parser, which
 * calls back into a local table for the options of this tool. Only then are the options checked
 * against each other, because which are allowed depends on the command, and the command itself may
 * still change: cover becomes cover of records, and cross becomes cross of one sheet. The order of
 * these checks decides which message a command line with several mistakes gets.
 */
#include "sheets_tool/sheet_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>

#include "records/fields.h"

namespace naroze::sheets_tool {
namespace {

// Just the four names a user can type. The other two commands have no name here: parseSheetOptions
// derives coverRecords from cover and crossSheet from cross, once it knows the inputs and options.
std::optional<Command> commandFrom(std::string_view name) {
    if (name == "frame") return Command::frame;
    if (name == "cover") return Command::cover;
    if (name == "find") return Command::find;
    if (name == "cross") return Command::crossScale;
    return std::nullopt;
}

// cover lists a rectangle when its first argument is a number, else reads records.
bool givesRectangle(const records::RecordOptions& options) {
    double value = 0;
    // Only the first input decides, and no input at all means records. A first number followed by
    // too few or too many others is still a rectangle, so the count is reported later as an error
    // instead of the numbers being opened as files.
    return !options.inputs.empty() && records::readNumberField(options.inputs[0], options.format.decimalComma, value) ==
                                          records::FieldFault::none;
}

// A file of records whose name reads as a number is taken for a rectangle's first corner.
std::string fileHint(const records::RecordOptions& options) {
    // Needs at least one input, which both callers have: they run for Command::cover, kept only
    // when givesRectangle found a first input. For a file named 2024 the hint ends in ./2024,
    // which no longer reads as a number and so is taken as a file.
    const std::string name(options.inputs[0]);
    return "; records from a file named " + name + ": ./" + name;
}

#if !defined(__EMSCRIPTEN__)
// --wkt N or --wkb N: the field of the geometry, in that form.
bool takeGeometryField(SheetOptions& options, std::string_view value, bool wkb, records::UsageError& error) {
    int n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The number must fill the whole value: from_chars stops at the first character that doesn't
    // fit, so "3x" leaves end short of the value's end and is refused. A number too large for int
    // sets ec, and 0 or below is refused because fields count from 1.
    if (value.empty() || ec != std::errc{} || end != value.data() + value.size() || n <= 0) {
        error.message = "invalid field '" + std::string(value) + "' for " + (wkb ? "--wkb" : "--wkt") +
                        ": a field number, counted from 1";
        return false;
    }
    // Never 0 here, so 0 in wktField can stand for no geometry field. When the option is repeated,
    // the last field number stays.
    options.wktField = static_cast<std::size_t>(n);
    // Only ever switched on, so --wkb followed by --wkt leaves it set; that mix is refused in
    // wktFits through the forms recorded by the caller.
    options.wkb = options.wkb || wkb;
    return true;
}

// --wkt, --wkb and --pieces: for the records of find, cover and cross --scale, delimited.
bool wktFits(const SheetOptions& options, bool hasSheet, bool bothForms, records::UsageError& error) {
    // Either option leaves a field number above 0, so this is true for --wkb as well as --wkt.
    const bool wkt = options.wktField != 0;
    if (!wkt && !options.pieces) return true;
    const std::string name = options.wkb ? "--wkb" : "--wkt";
    // hasSheet is passed in because cross --sheet still carries crossScale at this point; the
    // command becomes crossSheet only in the later switch.
    const bool reads = options.command == Command::find || options.command == Command::coverRecords ||
                       (options.command == Command::crossScale && !hasSheet);
    // The first condition that holds picks the message, and the later ones rely on the earlier:
    // once the command is known to read geometries, a missing field number can only mean that
    // --pieces was given alone.
    if (bothForms) {
        error.message = "--wkt and --wkb: the geometry is in one field, in one form";
    } else if (!reads || (options.pieces && options.command != Command::crossScale)) {
        error.message = options.pieces ? "--pieces is for cross --scale --wkt N" : name + " is for find, cover and cross --scale";
    } else if (!wkt) {
        error.message = "--pieces needs --wkt N or --wkb N: the pieces are written as the geometry";
    } else if (options.records.format.delimiter == 0) {
        // A delimiter of 0 stands for fields separated by blanks and tabs, which would cut a
        // geometry such as LINESTRING (1 2, 3 4) into several fields.
        error.message = options.wkb ? "--wkb needs a delimiter (-d ';' or -d '\\t')"
                                    : "--wkt needs a delimiter (-d ';' or -d '\\t'; a WKT holds blanks)";
    } else if (!options.records.format.columns.empty()) {
        error.message = name + " takes the coordinates from the " + (options.wkb ? "WKB" : "WKT") +
                        ": --columns is not for it";
    } else {
        return true;
    }
    return false;
}
#endif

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
        // Only as the sole argument: with anything after it, the word goes on to commandFrom and
        // is refused as an unknown command.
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
    // What was given, next to the options it fills. The flags are needed because options.scale and
    // options.sheet hold defaults, so their values alone can't tell whether the user chose them.
    // In forms, bit 1 is --wkt and bit 2 is --wkb: repeating one leaves its bit as it is, and both
    // together make 3.
    struct Given {
        SheetOptions& options;
        bool scale = false, sheet = false;
        int forms = 0;  // --wkt and --wkb given
    } given{options};
#if defined(__EMSCRIPTEN__)  // the page is built for size, and takes no --wkt
    constexpr std::size_t kOwnOptions = 3;
#else
    constexpr std::size_t kOwnOptions = 6;
#endif
    // The handlers are lambdas without captures, so each gets its state through the context
    // pointer, &given, and casts it back to Given. The array's length is fixed above for each
    // build: an option added to or taken from the table needs kOwnOptions changed with it.
    const std::array<records::ValueOption, kOwnOptions> own = {{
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
             // Blanks around the id are dropped before it is read; invalidIdMessage trims the same
             // way, so the message shows the id that was tried.
             const std::optional<sheets::Sheet> sheet = sheets::sheetFromId(records::trimmed(value));
             if (!sheet) {
                 e.message = invalidIdMessage(value);
                 return false;
             }
             g.options.sheet = *sheet;
             g.sheet = true;
             return true;
         },
         &given},
        {"--vertex-numbers",
         [](void* context, std::string_view, records::UsageError&) {
             // Accepted for whatever command was named; the checks after parsing refuse it where
             // it has no meaning.
             static_cast<Given*>(context)->options.vertexNumbers = true;
             return true;
         },
         &given, true},
#if !defined(__EMSCRIPTEN__)
        {"--wkt",
         [](void* context, std::string_view value, records::UsageError& e) {
             Given& g = *static_cast<Given*>(context);
             g.forms |= 1;
             return takeGeometryField(g.options, value, false, e);
         },
         &given},
        {"--wkb",
         [](void* context, std::string_view value, records::UsageError& e) {
             Given& g = *static_cast<Given*>(context);
             g.forms |= 2;
             return takeGeometryField(g.options, value, true, e);
         },
         &given},
        {"--pieces",
         [](void* context, std::string_view, records::UsageError&) {
             static_cast<Given*>(context)->options.pieces = true;
             return true;
         },
         &given, true},
#endif
    }};
    // The command is left out, so the shared parser sees only options and inputs.
    const std::vector<std::string_view> rest(arguments.begin() + 1, arguments.end());
    std::optional<records::RecordOptions> parsed = records::parseRecordOptions(rest, own, error);
    if (!parsed) return std::nullopt;
    options.records = std::move(*parsed);
    // Returns before the checks between options, so "frame --help" gives the help instead of
    // complaining that there is no sheet id.
    if (options.records.help || options.records.version) return options;

    const bool hasScale = given.scale, hasSheet = given.sheet;
    // Has to wait for the parse, since it needs the inputs and whether a comma is the decimal
    // point. From here on Command::cover means a rectangle only.
    if (options.command == Command::cover && !givesRectangle(options.records)) options.command = Command::coverRecords;
    // These two commands take their ids or numbers from the command line and read no records, so
    // options about record lines are refused for them.
    const bool listing = options.command == Command::frame || options.command == Command::cover;
    if (listing && (options.records.header || options.records.format.echo || !options.records.format.columns.empty() ||
                    options.vertexNumbers)) {
        error.message = "--header, --echo, --columns and --vertex-numbers are for find and cross, which read records";
        if (options.command == Command::cover) error.message = "--header, --echo, --columns and --vertex-numbers are for "
                                                               "records, not for a rectangle" + fileHint(options.records);
        return std::nullopt;
    }
#if !defined(__EMSCRIPTEN__)
    // Runs before the echo flag is cleared and before the switch settles cross into one of its two
    // forms.
    if (!wktFits(options, hasSheet, given.forms == 3, error)) return std::nullopt;
    // A WKT record's rows hold its other fields already, a failed one's too.
    if (options.wktField != 0) options.records.format.echo = false;
#endif
    const records::ColumnList& columns = options.records.format.columns;
    // Each case checks what its command requires and refuses what belongs to another. Columns are
    // checked last in a case, after the scale or sheet is known to be right.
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
            error.message = "cover needs --scale S and four numbers: x1 y1 x2 y2";
            // The hint is added only when the count is wrong, as when one file with a numeric name
            // was meant as records. With four numbers the rectangle was plainly meant, and the
            // fault lies in --scale or --sheet.
            if (options.records.inputs.size() != 4) error.message += fileHint(options.records);
            return std::nullopt;
        }
        break;
    case Command::coverRecords:
        if (options.vertexNumbers) {
            error.message = "--vertex-numbers is for cross --scale";
            return std::nullopt;
        }
        if (!hasScale || hasSheet) {
            error.message = "cover needs --scale S";
            return std::nullopt;
        }
        // At least four numbers, two vertices, and no upper limit, as a line or ring may have any
        // number of vertices.
        if (!records::columnsFit(columns, 4, SIZE_MAX, true, error)) return std::nullopt;
        break;
    case Command::find:
        if (options.vertexNumbers) {
            error.message = "--vertex-numbers is for cross --scale";
            return std::nullopt;
        }
        if (!hasScale || hasSheet) {
            error.message = "find needs --scale S";
            return std::nullopt;
        }
        // Exactly two columns, the X and Y of one point.
        if (!records::columnsFit(columns, 2, 2, false, error)) return std::nullopt;
        break;
    case Command::crossScale:
    case Command::crossSheet:
        // Equal flags mean neither or both were given. Past this check exactly one is set, so
        // hasSheet alone tells the two forms of cross apart.
        if (hasScale == hasSheet) {
            error.message = "cross needs either --scale S or --sheet ID";
            return std::nullopt;
        }
        if (hasSheet) options.command = Command::crossSheet;
        if (hasSheet && options.vertexNumbers) {
            error.message = "--vertex-numbers is for cross --scale";
            return std::nullopt;
        }
        // With a sheet a record is one segment, so exactly four numbers; with a scale it may be a
        // line of more vertices, so four or more.
        if (!records::columnsFit(columns, 4, hasSheet ? 4 : SIZE_MAX, !hasSheet, error)) return std::nullopt;
        break;
    }
    return options;
}

std::string invalidIdMessage(std::string_view id) {
    // Short printable ids are shown as they are.
    id = records::trimmed(id);
    // Limits what is echoed back: at most 24 characters after trimming, all visible ASCII. A blank
    // inside, as in "6.179 12", a control character or a byte beyond ASCII leaves the id out of
    // the message, and so does a double quote, since the id is shown between quotes. An empty id
    // passes and shows as ("").
    const bool showable = id.size() <= 24 && std::all_of(id.begin(), id.end(), [](char c) {
        return c > ' ' && c <= '~' && c != '"';
    });
    return "ERROR Invalid sheet id" + (showable ? " (\"" + std::string(id) + "\")" : std::string());
}

std::string_view helpText() {
    // One literal, joined by the compiler, so the view returned stays valid for the whole run. The
    // commands, limits and defaults it names are enforced by the checks above and by the record
    // parser, so a change there needs its line here changed too.
    return "Usage: naroze-sheets COMMAND [OPTIONS] [FILE...]\n"
           "The sheets of the PL-2000 index (ids such as 6.179.12.20) and where a line\n"
           "crosses their frames, with the digits of the naroze dialogue. X is the\n"
           "northing, Y the easting with the zone (5 to 8) as its millions.\n"
           "\n"
           "Commands:\n"
           "  frame ID...         each sheet's id, scale, south-west and north-east corner\n"
           "  cover --scale S x1 y1 x2 y2\n"
           "                      the sheets that overlap the rectangle with the\n"
           "                      opposite corners (x1, y1) and (x2, y2), in rows from\n"
           "                      the north, each row west to east\n"
           "  cover --scale S     records x1 y1 ... xn yn: each sheet that a ring (its\n"
           "                      last vertex its first) has area on, or that a line\n"
           "                      runs through, in the order above: ID1 ID2 ...\n"
           "  find --scale S      records X Y: the sheet that holds each point\n"
           "  cross --scale S     records xA yA xB yB: the sheets that segment AB runs\n"
           "                      through, from A to B, with the crossing point between\n"
           "                      each two: ID1 x y ID2 x y ID3 ...; a record x1 y1 x2\n"
           "                      y2 ... xn yn is a line through its n vertices, and a\n"
           "                      ring when its last vertex is its first\n"
           "  cross --sheet ID    records xA yA xB yB: the part of AB on that sheet, its\n"
           "                      frame included: xFrom yFrom xTo yTo, or OUTSIDE\n"
           "\n"
           "S is 1:10000, 1:5000, 1:2000, 1:1000 or 1:500 (or the bare denominator).\n"
           "A point on a frame line belongs to the sheet north or east of it. The index\n"
           "covers X 5400000 to 6200000 and Y 332000 to 668000 past the zone's millions.\n"
           "\n"
           "Options (records are read as naroze-batch reads them):\n"
           "  -d, --delimiter C   fields are separated by exactly the character C\n"
           "                      (',' ';' or '\\t'), blanks around a field ignored;\n"
           "                      by default any run of blanks and tabs separates them;\n"
           "                      a field in double quotes may hold C and blanks\n"
           "      --header        the first line of each file is a header; it is\n"
           "                      answered with the names of the result columns\n"
           "      --decimal-comma a comma is the decimal point, in the records and in\n"
           "                      the coordinates written (not with ',' as the delimiter)\n"
           "      --decimals N    N digits after the point of the coordinates, 0 to 17\n"
           "                      (default 2)\n"
           "      --echo          write the record's fields as written before the results,\n"
           "                      empty ones too; a failed record before its error\n"
           "      --vertex-numbers\n"
           "                      cross --scale: each crossing after where it lies, vN\n"
           "                      at vertex N, sN on the segment from vertex N (from 0)\n"
           "      --wkt N         field N holds a WKT geometry, the easting first (find:\n"
           "                      POINT; cross --scale: LINESTRING, POLYGON and their\n"
           "                      MULTI); one row a crossing: the other fields, part,\n"
           "                      vertex, sheet_from, sheet_to, x, y, wkt; cover: POINT\n"
           "                      too, one row: the other fields, its sheets' ids\n"
           "                      blank-separated in one field; -d is needed\n"
           "      --wkb N         as --wkt, field N holding hexadecimal WKB (either byte\n"
           "                      order, ISO or extended); the rows' geometries are\n"
           "                      written so, little-endian, in a column wkb\n"
           "      --pieces        cross --scale --wkt: one row a piece instead: the\n"
           "                      other fields, part, sheet, wkt (a LINESTRING)\n"
           "      --columns LIST  the numbers are the fields of LIST, counted from 1:\n"
           "                      numbers and ranges joined by commas (2,3  3,2  2-7\n"
           "                      3-: from 3 to the last); other fields may hold any\n"
           "                      text, and --echo writes them all\n"
           "  -h, --help          show this help and exit\n"
           "      --version       show the version and exit\n"
           "\n"
           "Exit status: 0 when every record or id gave its answer, 1 when any failed or\n"
           "the output could not be written, 2 for a usage error or a file that cannot\n"
           "be read.\n";
}

}  // namespace naroze::sheets_tool
