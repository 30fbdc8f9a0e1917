/*
 * Runs the dialogue and reduces each kind of failure it handles to one FailureDescription, which
 * is reported after the try block.
 */
#include "app/program.h"

#include <new>
#include <optional>

#include "app/dialogue.h"
#include "console/failure_report.h"
#include "extended/floating_point_mode.h"

namespace naroze {

int runProgram(ConsoleHandles& handles) {
    // Declared outside the try block so that it is still alive when reportFailure uses it.
    Console console(handles);
    std::optional<FailureDescription> failure;
    try {
        runDialogue(console);
        return 0;
    } catch (const IoFailure& f) {
        failure = describeFailure(f, handles.systemCodesMatchReportTexts());
    } catch (const FloatTrap& f) {
        failure = describeFailure(f);
    } catch (const OutOfMemoryFailure& f) {
        failure = describeFailure(f);
    } catch (const std::bad_alloc&) {
        // A bad_alloc carries no code address, so the address of runDialogue is given instead.
        failure = describeFailure(OutOfMemoryFailure{reinterpret_cast<std::uintptr_t>(&runDialogue)});
    }
    setFloatingPointMode();
    // Success has returned and every handler sets failure, so it holds a value here.
    reportFailure(console, handles, *failure);
    return 1;
}

}  // namespace naroze
