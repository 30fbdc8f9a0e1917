#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "numbers/hot_inline.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace naroze::records {

// Calls atLineEnd(i) for the offset i of each line end ('\n') among the n bytes
// from p, in order: 64 bytes at a time from a mask of their line ends with SSE2,
// the rest through memchr. Reads nothing outside the n bytes.
template <class AtLineEnd>
NAROZE_HOT_INLINE void forEachLineEnd(const char* p, std::size_t n, AtLineEnd&& atLineEnd) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi8('\n');
    auto bitsOf16 = [&](std::size_t at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newline))));
    };
    for (; i + 64 <= n; i += 64) {
        std::uint64_t ends = bitsOf16(i) | bitsOf16(i + 16) << 16 | bitsOf16(i + 32) << 32 | bitsOf16(i + 48) << 48;
        for (; ends != 0; ends &= ends - 1) atLineEnd(i + static_cast<std::size_t>(std::countr_zero(ends)));
    }
#endif
    while (i < n) {
        const void* found = std::memchr(p + i, '\n', n - i);
        if (found == nullptr) return;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - p);
        atLineEnd(at);
        i = at + 1;
    }
}

}  // namespace naroze::records
