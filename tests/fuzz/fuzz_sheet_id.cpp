// Any text as a sheet id: an id of the index reads back from its canonical
// form as the same sheet, whose frame lies where the index puts it and whose
// south-west corner it holds; any other text is refused, and nothing else happens.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sheets/sheet_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace naroze::sheets;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<Sheet> sheet = sheetFromId(text);
    if (!sheet) return 0;
    const std::string id = sheetId(*sheet);
    if (id.size() > kMaxIdLength || sheetFromId(id) != sheet) __builtin_trap();
    const Frame f = frameOf(*sheet);
    const SheetSize s = sizeOf(sheet->scale);
    if (f.north - f.south != s.x || f.east - f.west != s.y) __builtin_trap();
    if (f.south < kSouthEdge || f.north > kNorthEdge || f.west < westEdgeOf(sheet->zone) ||
        f.east > eastEdgeOf(sheet->zone))
        __builtin_trap();
    if (zoneOf(static_cast<double>(f.south), static_cast<double>(f.west)) != sheet->zone) __builtin_trap();
    if (sheetAt(static_cast<double>(f.south), static_cast<double>(f.west), sheet->zone, sheet->scale) != *sheet) {
        __builtin_trap();
    }
    return 0;
}
