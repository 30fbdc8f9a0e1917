#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace naroze {

// What the console needs of the operating system: the three standard handles as
// byte streams, and the two facts the failure report names. Codes are the
// operating system's error codes, 0 for success.
class ConsoleHandles {
public:
    struct ReadResult {
        std::size_t bytes;  // 0 with code 0 is end of input
        int code;
    };
    struct OutputOpened {
        int code;                // 0, or 105 when the handle cannot be had or told
        bool isCharacterDevice;  // a console: every line end is handed over at once
    };

    virtual ~ConsoleHandles() = default;

    virtual int openInput() = 0;  // 0, or 104 when the handle cannot be had
    virtual ReadResult read(char* buffer, std::size_t size) = 0;
    virtual OutputOpened openOutput() = 0;
    virtual int write(const char* data, std::size_t size) = 0;  // all of it, or the error code
    virtual void writeError(std::string_view text) = 0;         // results ignored

    // Whether the system's error codes mean what the report's fixed texts say (2 to
    // 5 are "File not found" to "File access denied" on Windows); where they do
    // not, a system code is reported by its number alone.
    virtual bool systemCodesMatchReportTexts() { return true; }

    virtual std::string executableFileName() = 0;  // without its directory
    virtual std::uintptr_t imageBase() = 0;        // load address of the program image
};

// The handles of this process.
ConsoleHandles& systemHandles();

}  // namespace naroze
