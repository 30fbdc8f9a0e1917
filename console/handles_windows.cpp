// The standard handles on Windows.
#include <string>

#include <windows.h>

#include "console/console_handles.h"
#include "console/io_failure.h"

namespace naroze {
namespace {

// GetStdHandle gives INVALID_HANDLE_VALUE when it fails and null when the process has no such
// handle, so both are turned away.
bool usable(HANDLE handle) { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }

int writeAll(HANDLE handle, const char* data, std::size_t size) {
    while (size > 0) {
        // WriteFile takes a 32-bit count, so a larger size is capped before the cast could drop
        // its high bits; the loop sends the rest.
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(handle, data, chunk, &written, nullptr)) return static_cast<int>(GetLastError());
        // Success with nothing written would otherwise keep the loop running for ever.
        if (written == 0) return ERROR_WRITE_FAULT;
        data += written;
        size -= written;
    }
    return 0;
}

// read uses the handle openInput fetched and write the one from openOutput, so each opening must
// come first. writeError fetches its handle at each call and needs no opening.
class WindowsHandles final : public ConsoleHandles {
public:
    int openInput() override {
        input_ = GetStdHandle(STD_INPUT_HANDLE);
        return usable(input_) ? 0 : kCodeInputNotOpened;
    }

    ReadResult read(char* buffer, std::size_t size) override {
        DWORD got = 0;
        // Capped as in writeAll, but without a loop: the result carries the count, so the caller
        // sees a short read.
        const DWORD wanted = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        if (ReadFile(input_, buffer, wanted, &got, nullptr)) return {got, 0};
        const DWORD error = GetLastError();
        // The writer of a pipe has gone: that is the end of the input.
        if (error == ERROR_BROKEN_PIPE) return {0, 0};
        return {0, static_cast<int>(error)};
    }

    OutputOpened openOutput() override {
        output_ = GetStdHandle(STD_OUTPUT_HANDLE);
        if (!usable(output_)) return {kCodeOutputNotOpened, false};
        // FILE_TYPE_UNKNOWN can be a real answer or a failure, and only the last error tells them
        // apart. Clearing it first keeps an older error from being taken for this call's.
        SetLastError(NO_ERROR);
        const DWORD type = GetFileType(output_);
        if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
            CloseHandle(output_);
            return {kCodeOutputNotOpened, false};
        }
        return {0, type == FILE_TYPE_CHAR};
    }

    int write(const char* data, std::size_t size) override { return writeAll(output_, data, size); }

    void writeError(std::string_view text) override {
        // The report is text of the ANSI code page; the console shows the OEM one.
        std::string oem(text);
        // The ANSI form may convert in place, and the counted call needs no terminating zero.
        if (!oem.empty()) CharToOemBuffA(oem.data(), oem.data(), static_cast<DWORD>(oem.size()));
        const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
        if (usable(error)) (void)writeAll(error, oem.data(), oem.size());
    }

    std::string executableFileName() override {
        char path[MAX_PATH + 1];
        const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string name(path, length);
        const std::size_t separator = name.find_last_of("\\/");
        return separator == std::string::npos ? name : name.substr(separator + 1);
    }

    std::uintptr_t imageBase() override { return reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)); }

private:
    HANDLE input_ = INVALID_HANDLE_VALUE;
    HANDLE output_ = INVALID_HANDLE_VALUE;
};

}  // namespace

ConsoleHandles& systemHandles() {
    // Made at the first call and shared from then on, so the opened handles last between calls.
    static WindowsHandles handles;
    return handles;
}

}  // namespace naroze
