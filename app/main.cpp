/*
 * Sets the floating-point mode before any number is read or computed, then runs the dialogue.
 */
#include "app/program.h"
#include "extended/floating_point_mode.h"

int main() {
    naroze::setFloatingPointMode();
    return naroze::runProgram(naroze::systemHandles());
}
