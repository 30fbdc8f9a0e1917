// Any input, delivered in pieces of any size: the answer line and the skipped
// line obey their rules and always end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "fake_handles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    naroze::testing_support::FakeHandles handles;
    // The first byte chooses the size of the pieces a read delivers.
    const std::size_t piece = 1 + data[0] % 16;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    handles.inputInPieces(input, piece);
    naroze::Console console(handles);
    for (int round = 0; round < 4; ++round) {
        const naroze::LineText line = console.readAnswerLine();
        const std::string_view answer = line.view();
        // The answer is a run of the input without carriage returns, ending before a line feed or 0x1A.
        if (answer.find_first_of("\r\n\x1A") != std::string::npos) __builtin_trap();
        if (answer.size() > input.size()) __builtin_trap();
        console.skipLine();
    }
    if (console.pendingIoCode() != 0) __builtin_trap();
    return 0;
}
