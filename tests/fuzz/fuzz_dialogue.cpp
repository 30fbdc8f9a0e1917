// The whole program over an in-memory console, with any input and a write failure
// anywhere: it ends with status 0, or with status 1 and one complete report.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/program.h"
#include "extended/floating_point_mode.h"
#include "fake_handles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    naroze::setFloatingPointMode();
    naroze::testing_support::FakeHandles handles;
    handles.outputIsCharacterDevice = (data[0] & 1) != 0;
    if ((data[0] & 2) != 0) {
        handles.failingWrite = data[1] % 32;
        handles.writeFailureCode = 28;
    }
    const std::size_t piece = 1 + (data[0] >> 2);
    const std::string input(reinterpret_cast<const char*>(data + 2), size - 2);
    handles.inputInPieces(input, piece);

    const int status = naroze::runProgram(handles);
    const std::string& report = handles.standardError;
    if (status == 0 && !report.empty()) __builtin_trap();
    if (status == 1 && (report.rfind("Exception E", 0) != 0 || report.size() < 8 ||
                        report.compare(report.size() - 4, 4, "\r\n\r\n") != 0)) {
        __builtin_trap();
    }
    if (status != 0 && status != 1) __builtin_trap();
    // What was written is always the start of the dialogue's text.
    const std::string output = handles.output();
    if (status == 0 && output.find("*Nacisnij Enter, aby wyjsc z programu*\r\n") == std::string::npos) __builtin_trap();
    return 0;
}
