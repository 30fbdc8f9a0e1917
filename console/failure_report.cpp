/*
 * Turns a failure into the text a user sees on standard error. An overload of describeFailure
 * reduces each kind of failure to a class name, a message and a code address, failureReportText
 * lays these out as text, and reportFailure writes that text once the console's output has been
 * flushed.
 */
#include "console/failure_report.h"

namespace naroze {

std::string ioErrorMessage(int code) {
    switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 106: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
    }
}

FailureDescription describeFailure(const IoFailure& failure, bool systemCodesMatchReportTexts) {
    // The same number can mean something else to the system, so code 5 then gives the bare "I/O
    // error 5". The program's own codes use the table whatever the flag says.
    if (failure.fromSystem && !systemCodesMatchReportTexts) {
        return {"EInOutError", "I/O error " + std::to_string(failure.code), failure.location};
    }
    return {"EInOutError", ioErrorMessage(failure.code), failure.location};
}

FailureDescription describeFailure(const FloatTrap& failure) {
    switch (failure.condition) {
    case FloatCondition::divisionByZero: return {"EZeroDivide", "Floating point division by zero", failure.location};
    case FloatCondition::invalidOperation: return {"EInvalidOp", "Invalid floating point operation", failure.location};
    case FloatCondition::overflow: break;
    }
    return {"EOverflow", "Floating point overflow", failure.location};
}

FailureDescription describeFailure(const OutOfMemoryFailure& failure) {
    return {"EOutOfMemory", "Out of memory", failure.location};
}

std::string failureReportText(const FailureDescription& failure, std::string_view moduleName,
                              std::uintptr_t imageBase) {
    // An offset from the image base stays the same wherever the image is loaded: 0x401A2C with
    // base 0x400000 gives 0x1A2C, printed as 00001A2C.
    std::uintptr_t offset = failure.location - imageBase;
    std::string hex;
    // Runs at least once, so that offset 0 still yields a digit. An offset of more than eight
    // digits keeps them all.
    do {
        hex.insert(hex.begin(), "0123456789ABCDEF"[offset % 16]);
        offset /= 16;
    } while (offset != 0);
    if (hex.size() < 8) hex.insert(0, 8 - hex.size(), '0');

    std::string text = "Exception ";
    text.append(failure.className);
    text += " in module ";
    text.append(moduleName);
    text += " at ";
    text += hex;
    text += ".\r\n";
    text += failure.message;
    // Keeps a message that ends in a full stop from getting a second one.
    if (!failure.message.empty() && failure.message.back() != '.') text += '.';
    text += "\r\n\r\n";
    return text;
}

void reportFailure(Console& console, ConsoleHandles& handles, const FailureDescription& failure) {
    console.flushOutput();
    handles.writeError(failureReportText(failure, handles.executableFileName(), handles.imageBase()));
}

}  // namespace naroze
