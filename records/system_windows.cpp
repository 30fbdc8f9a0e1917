// The record programs' files and streams on Windows, through the C runtime's
// descriptors in binary mode: the bytes are the program's own, CR LF included.
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "records/record_system.h"

namespace naroze::records {
namespace {

// The runtime takes an unsigned count but returns an int, so a call must stay within INT_MAX. A
// plain cast of a 64-bit size would also lose its high bits: 2^32 would become 0.
constexpr unsigned kLargestCall = 1u << 30;  // a count the runtime's read and write take

class DescriptorStream final : public InputStream {
public:
    DescriptorStream(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~DescriptorStream() override {
        if (owned_) ::_close(fd_);
    }
    // Two streams that own one descriptor would both close it.
    DescriptorStream(const DescriptorStream&) = delete;
    DescriptorStream& operator=(const DescriptorStream&) = delete;

    ReadResult read(char* buffer, std::size_t size) override {
        // Shortening the request loses nothing: the caller goes by the count returned and reads
        // again for the rest.
        const int n = ::_read(fd_, buffer, static_cast<unsigned>(size < kLargestCall ? size : kLargestCall));
        if (n >= 0) return {static_cast<std::size_t>(n), 0};
        // A pipe whose writer went away is the end of the input.
        return errno == EPIPE ? ReadResult{0, 0} : ReadResult{0, errno};
    }

private:
    int fd_;
    bool owned_;
};

// Data larger than kLargestCall goes out in several calls: 2.5 GiB takes at least three.
int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const int written = ::_write(fd, data, static_cast<unsigned>(size < kLargestCall ? size : kLargestCall));
        if (written < 0) return errno;
        // No progress and no error would repeat this loop forever, so it is reported as a full
        // disk.
        if (written == 0) return ENOSPC;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

class WindowsRecordSystem final : public RecordSystem {
public:
    // In text mode the runtime would write the LF of each CR LF as another CR LF, giving CR CR LF,
    // and would drop CRs on input. The modes must be set before the first byte moves.
    WindowsRecordSystem() {
        ::_setmode(0, _O_BINARY);
        ::_setmode(1, _O_BINARY);
        ::_setmode(2, _O_BINARY);
    }

    Opened open(const std::string& name) override {
        if (name == "-") return {std::make_unique<DescriptorStream>(0, false), 0};
        const int fd = ::_open(name.c_str(), _O_RDONLY | _O_BINARY);
        if (fd < 0) return {nullptr, errno};
        struct _stati64 status {};
        // A directory is reported as such here. No stream owns the descriptor yet, so it is closed
        // by hand. If the status cannot be had, the file is still used.
        if (::_fstati64(fd, &status) == 0 && (status.st_mode & _S_IFDIR) != 0) {
            ::_close(fd);
            return {nullptr, EISDIR};
        }
        return {std::make_unique<DescriptorStream>(fd, true), 0};
    }

    std::optional<std::uint64_t> sizeOf(const std::string& name) override {
        // The 64-bit form holds sizes of 2 GiB and more.
        struct _stati64 status {};
        const int result = name == "-" ? ::_fstati64(0, &status) : ::_stati64(name.c_str(), &status);
        if (result != 0 || (status.st_mode & _S_IFREG) == 0) return std::nullopt;
        return static_cast<std::uint64_t>(status.st_size);
    }

    int writeOutput(const char* data, std::size_t size) override { return writeAll(1, data, size); }
    void writeError(std::string_view text) override { (void)writeAll(2, text.data(), text.size()); }
    bool errorIsTerminal() override { return ::_isatty(2) != 0; }
    std::string describe(int code) override { return std::strerror(code); }
    double seconds() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    std::string_view lineEnd() override { return "\r\n"; }
    int readerGone() override { return 1; }  // no signal to end by: a quiet failure
};

}  // namespace

RecordSystem& systemRecords() {
    // Built at the first call, which is also when the standard streams turn binary.
    static WindowsRecordSystem system;
    return system;
}

}  // namespace naroze::records
