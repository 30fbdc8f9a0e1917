#pragma once

#include <optional>

#include "sheets/sheet_index.h"

namespace naroze::sheets {

struct Piece {
    double xFrom, yFrom, xTo, yTo;
};

// The part of segment AB on the sheet, its frame included, in the direction A
// to B; nothing when AB does not meet it. A and B lie in the index, in the
// sheet's zone. An end of the part is A or B itself where it lies on the sheet,
// the node where it is a corner of the frame, else the dialogue's point for the
// known coordinate of the frame line it lies on.
std::optional<Piece> pieceOnSheet(double xA, double yA, double xB, double yB, const Sheet& sheet);

}  // namespace naroze::sheets
