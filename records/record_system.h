#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace naroze::records {

// What the batch tool needs of the operating system. Codes are the system's
// error numbers, 0 for success.
class InputStream {
public:
    struct ReadResult {
        std::size_t bytes;  // 0 with code 0 is the end of the input
        int code;
    };
    virtual ~InputStream() = default;
    virtual ReadResult read(char* buffer, std::size_t size) = 0;
};

class RecordSystem {
public:
    struct Opened {
        std::unique_ptr<InputStream> stream;  // null when the open failed
        int code;
    };

    virtual ~RecordSystem() = default;

    virtual Opened open(const std::string& name) = 0;                    // "-" is standard input
    virtual std::optional<std::uint64_t> sizeOf(const std::string& name) = 0;  // of a regular file only
    virtual int writeOutput(const char* data, std::size_t size) = 0;     // all of it, or the error code
    virtual void writeError(std::string_view text) = 0;                  // results ignored
    virtual bool errorIsTerminal() = 0;
    virtual std::string describe(int code) = 0;  // the system's text for an error code
    virtual double seconds() = 0;                // a monotonic clock
    virtual std::string_view lineEnd() = 0;      // of the system's text files
    // The reader of standard output went away (a write failed with EPIPE): ends
    // the program as the system's filters end then, or returns the exit status.
    virtual int readerGone() = 0;
};

// The system this program runs on.
RecordSystem& systemRecords();

}  // namespace naroze::records
