#pragma once

// An exact model of the sheet index and of a segment's walk across it, with GMP
// rationals for every decision and the exact model of the dialogue's
// interpolation and field for the digits. It shares no code with the program.

#include <string>
#include <vector>

namespace naroze::reference {

// The scale as its denominator: 10000, 5000, 2000, 1000 or 500.

// A sheet's size in metres along X and along Y at the scale.
struct Step {
    long x, y;
};
Step stepOf(int denominator);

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

// The answer of "cover --scale" for a ring x1 y1 ... xn yn (its last vertex its
// first; all in the index, one zone) that does not cross itself: each sheet on
// which the ring, clipped to the sheet's frame (Sutherland–Hodgman), has an
// area other than zero, in rows from the north, each row west to east.
std::string coverOfRing(const std::vector<double>& vertices, int denominator);

// The same for any ring, one that crosses, touches or runs back along itself
// too: each sheet on a part of which, of positive area, the ring winds round
// every point (either way). Decided on the mid lines of the bands between the
// X of every vertex, of every point where two edges or an edge and a frame line
// cross: in such a band no two of these lines cross.
std::string coverOfAnyRing(const std::vector<double>& vertices, int denominator);

// The answer of "cover --scale" for a line: the sheets that crossingOfLine names, each once, in the same order.
std::string coverOfLine(const std::vector<double>& vertices, int denominator);

}  // namespace naroze::reference
