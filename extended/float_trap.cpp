/*
 * Throws the condition with its caller's code address, or zero without GNU C.
 */
#include "extended/float_trap.h"

#include "extended/code_address.h"

namespace naroze {

NAROZE_OUT_OF_LINE void raiseFloatTrap(FloatCondition condition) {
    throw FloatTrap{condition, NAROZE_RETURN_ADDRESS()};
}

}  // namespace naroze
