/*
 * Turns the batch command line into options and supplies the text that explains them. Parsing goes
 * in two steps: the shared record parser reads the arguments, then the column list is checked
 * against the six values a corner record needs. Either step can end in an empty result, and both
 * are handed the same error object.
 */
#include "batch/options.h"

namespace naroze::batch {

std::optional<Options> parseOptions(const std::vector<std::string_view>& arguments, UsageError& error) {
    std::optional<Options> options = records::parseRecordOptions(arguments, {}, error);
    // The test of the options comes first because the column list is read through them, which is
    // allowed only when parsing gave a value. A refused list drops the options as a whole, so the
    // caller never gets any that failed this check.
    if (options && !records::columnsFit(options->format.columns, 6, 6, false, error)) return std::nullopt;
    return options;
}

std::string_view helpText() {
    // The adjacent literals join into one with static storage, so the returned view stays valid
    // for the whole run. In the delimiter entry the doubled backslash prints a backslash and a t,
    // not a tab.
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
           "                      by default any run of blanks and tabs separates them;\n"
           "                      a field in double quotes may hold C and blanks\n"
           "      --header        the first line of each file is a header; it is answered\n"
           "                      with x and y (after the input's names with --echo)\n"
           "      --decimal-comma a comma is the decimal point, in the records and in\n"
           "                      the results (not with ',' as the delimiter)\n"
           "      --decimals N    N digits after the point in the results, 0 to 17\n"
           "                      (default 2)\n"
           "      --echo          write the record's fields as written before the results,\n"
           "                      empty ones too; a failed record before its error\n"
           "      --columns LIST  the six values are the fields of LIST, counted from 1:\n"
           "                      numbers and ranges joined by commas (2-7, 1,3,2,4-6,\n"
           "                      3-: from 3 to the last); other fields may hold any text\n"
           "  -h, --help          show this help and exit\n"
           "      --version       show the version and exit\n"
           "\n"
           "Exit status: 0 when every record gave a point, 1 when any record failed or\n"
           "the output could not be written, 2 for a usage error or a file that cannot\n"
           "be read.\n";
}

}  // namespace naroze::batch
