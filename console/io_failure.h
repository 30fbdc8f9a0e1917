#pragma once

#include <cstdint>

namespace naroze {

// A console step that failed, raised by the check after it.
struct IoFailure {
    int code;
    std::uintptr_t location;  // code address of the check
    bool fromSystem = false;  // the operating system's error code, not one of the program's own
};

// An answer line larger than the memory the program can have.
struct OutOfMemoryFailure {
    std::uintptr_t location;
};

// Codes the console records itself, besides the operating system's.
inline constexpr int kCodeInputNotOpened = 104;
inline constexpr int kCodeOutputNotOpened = 105;
inline constexpr int kCodeInvalidNumber = 106;

}  // namespace naroze
