// The standard handles on Linux and other POSIX systems.
#include <cerrno>
#include <csignal>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "console/console_handles.h"
#include "console/io_failure.h"

// The linker's mark of the image's first byte.
extern "C" char __executable_start;  // NOLINT(bugprone-reserved-identifier)

namespace naroze {
namespace {

bool descriptorUsable(int fd, bool& isCharacterDevice) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return false;
    isCharacterDevice = S_ISCHR(status.st_mode);
    return true;
}

int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

class PosixHandles final : public ConsoleHandles {
public:
    PosixHandles() {
        // A reader that closes the pipe must give a reported write failure, not a
        // silent end by signal.
        std::signal(SIGPIPE, SIG_IGN);
    }

    int openInput() override {
        bool isCharacterDevice = false;
        return descriptorUsable(STDIN_FILENO, isCharacterDevice) ? 0 : kCodeInputNotOpened;
    }

    ReadResult read(char* buffer, std::size_t size) override {
        for (;;) {
            const ssize_t got = ::read(STDIN_FILENO, buffer, size);
            if (got >= 0) return {static_cast<std::size_t>(got), 0};
            if (errno != EINTR) return {0, errno};
        }
    }

    OutputOpened openOutput() override {
        bool isCharacterDevice = false;
        if (!descriptorUsable(STDOUT_FILENO, isCharacterDevice)) return {kCodeOutputNotOpened, false};
        return {0, isCharacterDevice};
    }

    int write(const char* data, std::size_t size) override { return writeAll(STDOUT_FILENO, data, size); }

    void writeError(std::string_view text) override { (void)writeAll(STDERR_FILENO, text.data(), text.size()); }

    // errno values share numbers with the Windows codes of the report's texts
    // (5 is EIO here, "File access denied" there).
    bool systemCodesMatchReportTexts() override { return false; }

    std::string executableFileName() override {
        char path[4096];
        const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
        std::string name = length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string("naroze");
        const std::size_t slash = name.rfind('/');
        return slash == std::string::npos ? name : name.substr(slash + 1);
    }

    std::uintptr_t imageBase() override { return reinterpret_cast<std::uintptr_t>(&__executable_start); }
};

}  // namespace

ConsoleHandles& systemHandles() {
    static PosixHandles handles;
    return handles;
}

}  // namespace naroze
