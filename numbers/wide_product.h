#pragma once

#include <cstdint>

namespace naroze {

namespace wide_detail {

struct Unsigned128 {
    std::uint64_t high;
    std::uint64_t low;
};

// The full product of two 64-bit magnitudes, from four 32-bit partial products.
inline Unsigned128 multiplyPortable(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFFu)};
}

inline std::uint64_t magnitude(std::int64_t v) {
    return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

inline int signOf(std::int64_t v) { return (v > 0) - (v < 0); }

inline int comparePortable(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    const int left = signOf(a) * signOf(b), right = signOf(c) * signOf(d);
    if (left != right) return left > right ? 1 : -1;
    if (left == 0) return 0;
    const Unsigned128 p = multiplyPortable(magnitude(a), magnitude(b));
    const Unsigned128 q = multiplyPortable(magnitude(c), magnitude(d));
    const int byMagnitude = p.high != q.high ? (p.high > q.high ? 1 : -1) : (p.low > q.low) - (p.low < q.low);
    return left > 0 ? byMagnitude : -byMagnitude;
}

}  // namespace wide_detail

#if defined(__SIZEOF_INT128__) && !defined(NAROZE_PORTABLE_WIDE_PRODUCT)
__extension__ typedef __int128 Int128;
#endif

// The sign of a·b − c·d for integers below 2^62 in magnitude, decided exactly:
// with the compiler's 128-bit integers where it has them, else with 32-bit
// limbs (the 32-bit builds), which give the same answer.
inline int compareProducts(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
#if defined(__SIZEOF_INT128__) && !defined(NAROZE_PORTABLE_WIDE_PRODUCT)
    const Int128 p = static_cast<Int128>(a) * b, q = static_cast<Int128>(c) * d;
    return (p > q) - (p < q);
#else
    return wide_detail::comparePortable(a, b, c, d);
#endif
}

}  // namespace naroze
