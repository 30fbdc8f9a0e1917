#pragma once

#include <array>
#include <cstdint>

namespace naroze::sheets {

// A signed integer of 32·N bits in two's complement, little-endian 32-bit limbs,
// with 64-bit intermediates only, so that every build (32-bit ones included)
// computes the same bits. Sums and products wrap modulo 2^(32·N): the callers
// keep every value far inside the range.
template <int N>
struct WideInteger {
    std::array<std::uint32_t, N> limb{};

    static WideInteger of(std::int64_t v) {
        WideInteger w;
        const std::uint64_t u = static_cast<std::uint64_t>(v);
        w.limb[0] = static_cast<std::uint32_t>(u);
        w.limb[1] = static_cast<std::uint32_t>(u >> 32);
        const std::uint32_t fill = v < 0 ? 0xFFFFFFFFu : 0;
        for (int i = 2; i < N; ++i) w.limb[i] = fill;
        return w;
    }

    bool negative() const { return (limb[N - 1] >> 31) != 0; }
    bool zero() const {
        for (const std::uint32_t l : limb) {
            if (l != 0) return false;
        }
        return true;
    }
    int sign() const { return negative() ? -1 : (zero() ? 0 : 1); }

    friend WideInteger operator+(const WideInteger& a, const WideInteger& b) {
        WideInteger r;
        std::uint64_t carry = 0;
        for (int i = 0; i < N; ++i) {
            const std::uint64_t s = std::uint64_t{a.limb[i]} + b.limb[i] + carry;
            r.limb[i] = static_cast<std::uint32_t>(s);
            carry = s >> 32;
        }
        return r;
    }
    WideInteger operator-() const {
        WideInteger r;
        std::uint64_t carry = 1;
        for (int i = 0; i < N; ++i) {
            const std::uint64_t s = std::uint64_t{static_cast<std::uint32_t>(~limb[i])} + carry;
            r.limb[i] = static_cast<std::uint32_t>(s);
            carry = s >> 32;
        }
        return r;
    }
    friend WideInteger operator-(const WideInteger& a, const WideInteger& b) { return a + -b; }
    WideInteger& operator+=(const WideInteger& b) { return *this = *this + b; }
    WideInteger& operator-=(const WideInteger& b) { return *this = *this - b; }

    // The product modulo 2^(32·N), which is the signed product where it fits.
    friend WideInteger operator*(const WideInteger& a, const WideInteger& b) {
        WideInteger r;
        for (int i = 0; i < N; ++i) {
            if (a.limb[i] == 0) continue;
            std::uint64_t carry = 0;
            for (int j = 0; i + j < N; ++j) {
                const std::uint64_t p = std::uint64_t{a.limb[i]} * b.limb[j] + r.limb[i + j] + carry;
                r.limb[i + j] = static_cast<std::uint32_t>(p);
                carry = p >> 32;
            }
        }
        return r;
    }

    friend int compare(const WideInteger& a, const WideInteger& b) {
        if (a.negative() != b.negative()) return a.negative() ? -1 : 1;
        for (int i = N; i-- > 0;) {
            if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
        }
        return 0;
    }
    friend bool operator==(const WideInteger& a, const WideInteger& b) { return a.limb == b.limb; }

    // Times 2^bits, bits ≥ 0.
    WideInteger shiftedLeft(int bits) const {
        WideInteger r;
        const int whole = bits / 32, part = bits % 32;
        for (int i = N; i-- > whole;) {
            std::uint64_t v = std::uint64_t{limb[i - whole]} << part;
            if (part != 0 && i - whole - 1 >= 0) v |= limb[i - whole - 1] >> (32 - part);
            r.limb[i] = static_cast<std::uint32_t>(v);
        }
        return r;
    }
    // The floor of the value / 2^bits, bits ≥ 0.
    WideInteger floorShifted(int bits) const {
        WideInteger r;
        const std::uint32_t fill = negative() ? 0xFFFFFFFFu : 0;
        const int whole = bits / 32, part = bits % 32;
        auto at = [&](int i) { return i < N ? limb[i] : fill; };
        for (int i = 0; i < N; ++i) {
            std::uint64_t v = at(i + whole) >> part;
            if (part != 0) v |= std::uint64_t{at(i + whole + 1)} << (32 - part);
            r.limb[i] = static_cast<std::uint32_t>(v);
        }
        return r;
    }
    // The value less its floor / 2^bits times 2^bits: the bits below `bits`, in [0, 2^bits).
    WideInteger lowBits(int bits) const { return *this - floorShifted(bits).shiftedLeft(bits); }

    // The magnitude / divisor, quotient and remainder, for 0 < divisor < 2^55
    // (eight bits at a time: the running remainder times 2^8 stays below 2^63).
    WideInteger dividedMagnitude(std::uint64_t divisor, std::uint64_t& remainder) const {
        const WideInteger m = negative() ? -*this : *this;
        WideInteger q;
        std::uint64_t r = 0;
        for (int i = N; i-- > 0;) {
            for (int shift = 24; shift >= 0; shift -= 8) {
                r = (r << 8) | ((m.limb[i] >> shift) & 0xFFu);
                q.limb[i] |= static_cast<std::uint32_t>(r / divisor) << shift;
                r %= divisor;
            }
        }
        remainder = r;
        return q;
    }
};

}  // namespace naroze::sheets
