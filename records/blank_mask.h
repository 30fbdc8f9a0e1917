#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace naroze::records {

namespace blank_mask_detail {

// Bit i set where byte i of the word is a blank or a tab. Exact for every byte:
// ((b & 0x7F) + 0x7F) | b has its high bit set just where b is not zero, with no
// carry from one byte into the next.
inline unsigned blankBitsOfWord(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kLows = 0x7F7F7F7F7F7F7F7Fu, kHighs = 0x8080808080808080u;
    auto zeroHighs = [](std::uint64_t v) { return ~(((v & kLows) + kLows) | v) & kHighs; };
    const std::uint64_t highs = zeroHighs(word ^ (kOnes * ' ')) | zeroHighs(word ^ (kOnes * '\t'));
    return static_cast<unsigned>(((highs >> 7) * 0x0102040810204080u) >> 56);  // byte i's bit to bit i
}

// Bits of the 16 bytes from p, all of which may be read.
inline unsigned blankBitsOf16(const char* p) {
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i blanks = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')));
    return static_cast<unsigned>(_mm_movemask_epi8(blanks));
#else
    std::uint64_t low, high;
    std::memcpy(&low, p, 8);
    std::memcpy(&high, p + 8, 8);
    return blankBitsOfWord(low) | (blankBitsOfWord(high) << 8);
#endif
}

}  // namespace blank_mask_detail

// Bit i set where the byte at p + i is a blank or a tab, for the `available`
// bytes from p (at most 64); the bits from `available` on are set too, as if
// the line went on in blanks. Reads nothing outside [begin, p + available).
inline std::uint64_t blankMask(const char* begin, const char* p, std::size_t available) {
    using namespace blank_mask_detail;
    if constexpr (std::endian::native != std::endian::little) {
        std::uint64_t mask = ~std::uint64_t{0};
        for (std::size_t i = 0; i < available; ++i) {
            if (p[i] != ' ' && p[i] != '\t') mask &= ~(std::uint64_t{1} << i);
        }
        return mask;
    }
    std::uint64_t mask = 0;
    std::size_t i = 0;
    for (; i + 16 <= available; i += 16) mask |= static_cast<std::uint64_t>(blankBitsOf16(p + i)) << i;
    const std::size_t rest = available - i;
    if (rest != 0) {
        unsigned bits;
        if (static_cast<std::size_t>(p + available - begin) >= 16) {
            bits = blankBitsOf16(p + available - 16) >> (16 - rest);  // the 16 bytes that end where the bytes end
        } else {
            bits = 0;
            for (std::size_t j = 0; j < rest; ++j) bits |= (p[i + j] == ' ' || p[i + j] == '\t' ? 1u : 0u) << j;
        }
        mask |= static_cast<std::uint64_t>(bits) << i;
    }
    if (available < 64) mask |= ~std::uint64_t{0} << available;
    return mask;
}

}  // namespace naroze::records
