#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "records/record_format.h"

namespace naroze::testing_support {

// The record `line` read as the record stream reads a long one: after each read
// of `read` bytes, all those not yet done with given again (the last one held
// back, as a CR may be a CR LF's), the rest at the end. Nothing where the
// program reads the record whole.
inline std::optional<records::LineKind> answerInPieces(const records::LineAnswerer& answerer, std::string_view line,
                                                       std::size_t read, records::TextBuffer& out) {
    const std::unique_ptr<records::RecordPieces> pieces =
        answerer.recordPieces(line.substr(0, records::kMaxLineLength), out);
    if (!pieces) return std::nullopt;
    std::size_t done = 0;
    for (std::size_t end = std::min(line.size(), read); end < line.size(); end = std::min(line.size(), end + read)) {
        if (end - done > 1) done += pieces->piece(line.substr(done, end - done - 1));
    }
    return pieces->end(line.substr(done));
}

}  // namespace naroze::testing_support
