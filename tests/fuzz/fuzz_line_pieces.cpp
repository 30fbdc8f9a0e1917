// Any line under any record format of cross --scale, read a piece at a time
// (its first bytes choose the format and the size of the reads) as the record
// stream reads a long line, where the program takes it so: the same answer,
// byte for byte, as the whole line's reading, its failure too.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "extended/floating_point_mode.h"
#include "read_in_pieces.h"
#include "records/record_format.h"
#include "sheets/sheet_index.h"
#include "sheets_tool/sheet_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace naroze;
    setFloatingPointMode();
    if (size < 3) return 0;
    const char delimiters[] = {0, ',', ';', '\t'};
    records::RecordFormat format;
    format.delimiter = delimiters[data[0] & 3];
    format.decimalComma = (data[0] & 4) != 0 && format.delimiter != ',';
    format.decimals = data[1] % 18;
    const sheets::Scale scale = static_cast<sheets::Scale>((data[0] >> 4) % 5);
    const bool numbered = (data[0] & 8) != 0;
    const std::size_t read = 1 + data[2] % 64;
    std::string_view line(reinterpret_cast<const char*>(data + 3), size - 3);
    line = line.substr(0, line.find('\n'));  // one record, without its line end

    const sheets_tool::CrossAnswerer answerer(format, scale, numbered);
    records::TextBuffer pieces;
    const std::optional<records::LineKind> kind = testing_support::answerInPieces(answerer, line, read, pieces);
    if (!kind) return 0;
    records::TextBuffer whole;
    if (answerer.answerLine(line, whole) != *kind || whole.view() != pieces.view()) __builtin_trap();
    return 0;
}
