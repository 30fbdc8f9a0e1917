/*
 * Replays typed bytes through the same Console reading code as a live dialogue, discarding output,
 * to recover its numbers and the computed corner. The answers are taken strictly in order: xA, yA,
 * xB, yB, the axis, then the known coordinate. An I/O failure or a floating-point trap on the way
 * yields an empty result, never a partly filled one.
 */
#include "web/sketch_inputs.h"

#include <algorithm>

#include "console/console.h"
#include "console/io_failure.h"
#include "extended/float_trap.h"

namespace naroze::web {
namespace {

// Input from memory; output goes nowhere.
class ReplayHandles final : public ConsoleHandles {
public:
    explicit ReplayHandles(std::string_view bytes) : bytes_(bytes) {}

    int openInput() override { return 0; }
    ReadResult read(char* buffer, std::size_t size) override {
        const std::size_t n = std::min(size, bytes_.size());
        std::copy_n(bytes_.data(), n, buffer);
        bytes_.remove_prefix(n);
        return {n, 0};
    }
    OutputOpened openOutput() override { return {0, false}; }
    int write(const char*, std::size_t) override { return 0; }
    void writeError(std::string_view) override {}
    std::string executableFileName() override { return {}; }
    std::uintptr_t imageBase() override { return 0; }

private:
    std::string_view bytes_;
};

// Takes one answer per line: whatever follows the number is skipped, and the check comes last so
// that it follows both steps.
double nextNumber(Console& console) {
    const double value = console.readNumber();
    console.skipLine();
    console.checkIoResult();
    return value;
}

}  // namespace

std::optional<SketchInputs> sketchInputs(std::string_view typed) {
    // Declared before the console that uses it, so it is destroyed after it.
    ReplayHandles handles(typed);
    Console console(handles);
    try {
        SketchInputs inputs{};
        inputs.xA = nextNumber(console);
        inputs.yA = nextNumber(console);
        inputs.xB = nextNumber(console);
        inputs.yB = nextNumber(console);
        const LineText axis = console.readAnswerLine();
        console.skipLine();
        console.checkIoResult();
        // Only an exact capital X counts: "x" or "Y" gives false here, while the text itself goes
        // unchanged to interpolateCorner.
        inputs.knownIsX = axis.view() == "X";
        inputs.knownCoordinate = nextNumber(console);
        inputs.found = interpolateCorner(inputs.xA, inputs.yA, inputs.xB, inputs.yB, axis.view(),
                                         inputs.knownCoordinate);
        return inputs;
    } catch (const IoFailure&) {
    } catch (const FloatTrap&) {
    }
    // Reached only from the two handlers above; other exceptions pass to the caller.
    return std::nullopt;
}

}  // namespace naroze::web
