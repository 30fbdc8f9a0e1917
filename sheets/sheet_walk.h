#pragma once

#include "sheets/sheet_index.h"

namespace naroze::sheets {

// What a walk along a segment meets, in order from A to B.
class WalkVisitor {
public:
    virtual ~WalkVisitor() = default;
    virtual void sheet(const Sheet& sheet) = 0;
    // The point where the walk passes into the next sheet, as the dialogue gives it.
    virtual void crossing(double x, double y) = 0;
};

// The sheets at `scale` in which segment AB has a piece of positive length, in
// order from A to B, and the crossing point between each two; the sheet that
// holds A when A = B. A and B lie in the index, in `zone`. Which sheets, their
// order and whether AB passes through a node are decided exactly; a crossing of
// the frame line X = g alone is the dialogue's point for the known X g (Y alike),
// a crossing through a node is the node.
void walkSegment(double xA, double yA, double xB, double yB, int zone, Scale scale, WalkVisitor& visitor);

}  // namespace naroze::sheets
