#pragma once

// An exact model of the sheet index and of a segment's walk across it, with GMP
// rationals for every decision and the exact model of the dialogue's
// interpolation and field for the digits. It shares no code with the program.

#include <string>
#include <vector>

namespace naroze::reference {

// The scale as its denominator: 10000, 5000, 2000, 1000 or 500.

// The id of the sheet that holds the point (a point of the index).
std::string sheetIdAt(double x, double y, int denominator);

// The answer of "cross --scale" for segment AB (both in the index, one zone):
// ids and crossing points with `decimals` digits, separated by blanks.
std::string crossing(double xA, double yA, double xB, double yB, int denominator, int decimals);

// The answer of "cross --scale" for the line through the vertices x1 y1 x2 y2
// ... (all in the index, one zone), from the answers of its segments: a
// segment of no length adds nothing; a change of sheet at a vertex is a
// crossing at the vertex; a ring that ends in another sheet than it starts in
// crosses back at its closing vertex.
// Numbered, each crossing comes after "vK" where it is vertex K, and after "sK"
// where it lies on the segment from vertex K (from 0).
std::string crossingOfLine(const std::vector<double>& vertices, int denominator, int decimals, bool numbered = false);

// The answer of "cross --sheet" for the sheet at `denominator` that holds the
// point (xP, yP): "xFrom yFrom xTo yTo" or "OUTSIDE".
std::string pieceOnSheetAt(double xA, double yA, double xB, double yB, double xP, double yP, int denominator,
                           int decimals);

}  // namespace naroze::reference
