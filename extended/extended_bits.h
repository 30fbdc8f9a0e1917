#pragma once

#include <cstdint>

namespace naroze {

// The x87 double-extended format: explicit integer bit, 15-bit biased exponent.
struct ExtendedBits {
    std::uint64_t significand;
    std::uint16_t signExponent;

    friend constexpr bool operator==(ExtendedBits, ExtendedBits) = default;
};

inline constexpr int kExtendedBias = 16383;
inline constexpr std::uint16_t kExtendedMaxExponent = 0x7FFF;

constexpr bool signBit(ExtendedBits b) { return (b.signExponent & 0x8000u) != 0; }
constexpr int biasedExponent(ExtendedBits b) { return b.signExponent & 0x7FFF; }
constexpr bool isNaN(ExtendedBits b) {
    return biasedExponent(b) == kExtendedMaxExponent && (b.significand << 1) != 0;
}
constexpr bool isInfinite(ExtendedBits b) {
    return biasedExponent(b) == kExtendedMaxExponent && (b.significand << 1) == 0;
}
constexpr bool isFinite(ExtendedBits b) { return biasedExponent(b) != kExtendedMaxExponent; }
constexpr bool isZero(ExtendedBits b) { return b.significand == 0 && biasedExponent(b) == 0; }

// The x87 "real indefinite": the NaN an invalid operation delivers.
inline constexpr ExtendedBits kDefaultNaN{0xC000000000000000u, 0xFFFFu};

}  // namespace naroze

namespace naroze {

// Orders two non-negative values by magnitude.
constexpr bool magnitudeLess(ExtendedBits a, ExtendedBits b) {
    int ea = biasedExponent(a), eb = biasedExponent(b);
    return ea < eb || (ea == eb && a.significand < b.significand);
}

// Rounds a non-negative finite value below 2^64 to an integer, ties to even.
constexpr std::uint64_t roundToUint64(ExtendedBits b) {
    int exponent = biasedExponent(b) == 0 ? 1 : biasedExponent(b);
    int fractionBits = kExtendedBias + 63 - exponent;
    if (fractionBits <= 0) return b.significand << -fractionBits;
    if (fractionBits > 64) return 0;
    std::uint64_t whole = fractionBits == 64 ? 0 : b.significand >> fractionBits;
    std::uint64_t fraction = fractionBits == 64 ? b.significand : b.significand & ((std::uint64_t{1} << fractionBits) - 1);
    std::uint64_t half = std::uint64_t{1} << (fractionBits - 1);
    if (fraction > half || (fraction == half && (whole & 1) != 0)) ++whole;
    return whole;
}

constexpr ExtendedBits withSign(ExtendedBits b, bool negative) {
    return {b.significand, static_cast<std::uint16_t>((b.signExponent & 0x7FFF) | (negative ? 0x8000 : 0))};
}

}  // namespace naroze
