#pragma once

#include "console/console.h"

namespace naroze {

// The whole dialogue, from the first prompt to the final Enter. A failed step
// raises its failure and nothing here catches it.
void runDialogue(Console& console);

}  // namespace naroze
