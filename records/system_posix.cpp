// The record programs' files and streams on Linux and other POSIX systems.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "records/record_system.h"

namespace naroze::records {
namespace {

// Reads one file descriptor. The destructor closes it only when the stream owns it, so standard
// input stays open after its stream is gone.
class DescriptorStream final : public InputStream {
public:
    DescriptorStream(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~DescriptorStream() override {
        if (owned_) ::close(fd_);
    }
    // A copy would close the same descriptor a second time, perhaps after the number had been
    // given to another file.
    DescriptorStream(const DescriptorStream&) = delete;
    DescriptorStream& operator=(const DescriptorStream&) = delete;

    ReadResult read(char* buffer, std::size_t size) override {
        // A read that a signal interrupts before any byte arrives is tried again. A short count is
        // passed on as it is, and 0 bytes is the end of the input.
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, size);
            if (n >= 0) return {static_cast<std::size_t>(n), 0};
            if (errno != EINTR) return {0, errno};
        }
    }

private:
    int fd_;
    bool owned_;
};

// One write may take only part of the data, so the rest is offered again until none is left. On an
// error the bytes already taken stay written.
int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

class PosixRecordSystem final : public RecordSystem {
public:
    PosixRecordSystem() {
        // A reader that goes away must give a reported write failure, not a silent end.
        std::signal(SIGPIPE, SIG_IGN);
    }

    Opened open(const std::string& name) override {
        if (name == "-") return {std::make_unique<DescriptorStream>(STDIN_FILENO, false), 0};
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return {nullptr, errno};
        return {std::make_unique<DescriptorStream>(fd, true), 0};
    }

    std::optional<std::uint64_t> sizeOf(const std::string& name) override {
        struct stat status {};
        // A pipe or a terminal gives no size, which leaves the caller's total unknown and its
        // progress line without a percentage.
        const int result = name == "-" ? ::fstat(STDIN_FILENO, &status) : ::stat(name.c_str(), &status);
        if (result != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
        return static_cast<std::uint64_t>(status.st_size);
    }

    int writeOutput(const char* data, std::size_t size) override { return writeAll(STDOUT_FILENO, data, size); }
    void writeError(std::string_view text) override { (void)writeAll(STDERR_FILENO, text.data(), text.size()); }
    bool errorIsTerminal() override { return ::isatty(STDERR_FILENO) == 1; }
    std::string describe(int code) override { return std::strerror(code); }
    double seconds() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    std::string_view lineEnd() override { return "\n"; }
    // As a filter ends when its reader goes away: by the signal, without a word.
    int readerGone() override {
        // The default action must come back first: while SIGPIPE is ignored, raising it does
        // nothing. The return is reached only if the signal did not end the process, with 141 on
        // Linux (128 + 13).
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
        return 128 + SIGPIPE;
    }
};

}  // namespace

RecordSystem& systemRecords() {
    static PosixRecordSystem system;
    return system;
}

}  // namespace naroze::records
