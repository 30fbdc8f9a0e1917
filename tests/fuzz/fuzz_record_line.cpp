// Any line under any record format (its first two bytes choose the format): a
// blank or comment line comes back as it is, a record gives either its two
// coordinates (after its fields as written with --echo) or one line beginning
// with "ERROR ", and nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "batch/record.h"
#include "extended/floating_point_mode.h"
#include "records/fields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    naroze::setFloatingPointMode();
    if (size < 2) return 0;
    const char delimiters[] = {0, ',', ';', '\t'};
    naroze::batch::RecordFormat format;
    format.delimiter = delimiters[data[0] & 3];
    format.decimalComma = (data[0] & 4) != 0 && format.delimiter != ',';
    format.echo = (data[0] & 8) != 0;
    format.decimals = data[1] % 18;
    const std::string_view line(reinterpret_cast<const char*>(data + 2), size - 2);

    naroze::batch::TextBuffer out;
    const naroze::batch::LineKind kind = naroze::batch::answerLine(line, format, out);
    const std::string_view text = out.view();
    switch (kind) {
    case naroze::batch::LineKind::rows: __builtin_trap();  // only a WKT record's answer holds its own rows
    case naroze::batch::LineKind::copied:
        if (text != line) __builtin_trap();
        break;
    case naroze::batch::LineKind::failed:
        if (!text.starts_with("ERROR ") || text.find('\n') != std::string_view::npos) __builtin_trap();
        break;
    case naroze::batch::LineKind::answer: {
        naroze::batch::TextBuffer echoed;
        if (format.echo) naroze::records::appendEchoedLine(echoed, line, format);
        if (!text.starts_with(echoed.view())) __builtin_trap();
        const std::string_view results = text.substr(echoed.size());
        const char separator = format.delimiter == 0 ? ' ' : format.delimiter;
        std::size_t pieces = 1;
        for (char c : results) pieces += c == separator;
        if (pieces != 2u) __builtin_trap();
        if (results.starts_with("ERROR")) __builtin_trap();
        break;
    }
    }
    return 0;
}
