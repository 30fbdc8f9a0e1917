#pragma once

#include <bit>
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

struct WideQuotient {
    std::uint64_t quotient;
    std::uint64_t remainder;
};

// (high · 2^64 + low) / divisor for high < divisor, from 32-bit digits (the long
// division of the 32-bit builds, each quotient digit estimated and corrected).
inline WideQuotient dividePortable(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) {
    constexpr std::uint64_t base = std::uint64_t{1} << 32;
    const int shift = std::countl_zero(divisor);
    const std::uint64_t v = divisor << shift, v1 = v >> 32, v0 = v & 0xFFFFFFFFu;
    const std::uint64_t u32 = shift == 0 ? high : (high << shift) | (low >> (64 - shift));
    const std::uint64_t u10 = low << shift, u1 = u10 >> 32, u0 = u10 & 0xFFFFFFFFu;
    auto digit = [&](std::uint64_t top, std::uint64_t next) {
        std::uint64_t q = top / v1, rest = top - q * v1;
        while (q >= base || q * v0 > (rest << 32) + next) {
            --q;
            rest += v1;
            if (rest >= base) break;
        }
        return q;
    };
    const std::uint64_t q1 = digit(u32, u1);
    const std::uint64_t u21 = (u32 << 32) + u1 - q1 * v;  // below v: the partial remainder
    const std::uint64_t q0 = digit(u21, u0);
    return {(q1 << 32) + q0, ((u21 << 32) + u0 - q0 * v) >> shift};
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

// The full product of two 64-bit magnitudes.
inline wide_detail::Unsigned128 multiplyWide(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__) && !defined(NAROZE_PORTABLE_WIDE_PRODUCT)
    __extension__ const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
    return wide_detail::multiplyPortable(a, b);
#endif
}

// (high · 2^64 + low) / divisor, quotient and remainder, for high < divisor.
inline wide_detail::WideQuotient divideWide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) {
#if defined(__x86_64__) && !defined(NAROZE_PORTABLE_WIDE_PRODUCT)
    // The one instruction; the compiler's 128-bit division is a library call.
    std::uint64_t quotient, remainder;
    __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), "rm"(divisor) : "cc");
    return {quotient, remainder};
#elif defined(__SIZEOF_INT128__) && !defined(NAROZE_PORTABLE_WIDE_PRODUCT)
    __extension__ const unsigned __int128 n = (static_cast<unsigned __int128>(high) << 64) | low;
    const std::uint64_t quotient = static_cast<std::uint64_t>(n / divisor);
    return {quotient, low - quotient * divisor};
#else
    return wide_detail::dividePortable(high, low, divisor);
#endif
}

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
