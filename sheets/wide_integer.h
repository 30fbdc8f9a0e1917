#pragma once

#include <array>
#include <cstdint>

namespace naroze::sheets {

template <int N>
struct WideInteger;

template <int R, int M, int K>
WideInteger<R> productOf(const WideInteger<M>& a, const WideInteger<K>& b);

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
    friend WideInteger operator*(const WideInteger& a, const WideInteger& b) { return productOf<N>(a, b); }

    // The value modulo 2^(32·M), sign-extended: the value itself where it fits.
    template <int M>
    WideInteger<M> resized() const {
        WideInteger<M> r;
        const std::uint32_t fill = negative() ? 0xFFFFFFFFu : 0;
        for (int i = 0; i < M; ++i) r.limb[i] = i < N ? limb[i] : fill;
        return r;
    }

    // The magnitude modulo 2^(32·N) (the most negative value is its own).
    WideInteger magnitude() const { return negatedWhere(signMask()); }
    // All ones for a negative value, else 0.
    std::uint32_t signMask() const { return 0u - (limb[N - 1] >> 31); }
    // The value negated where mask is all ones, itself where it is 0, without branches.
    WideInteger negatedWhere(std::uint32_t mask) const {
        WideInteger r;
        std::uint64_t carry = mask & 1u;
        for (int i = 0; i < N; ++i) {
            const std::uint64_t s = std::uint64_t{limb[i] ^ mask} + carry;
            r.limb[i] = static_cast<std::uint32_t>(s);
            carry = s >> 32;
        }
        return r;
    }
    // One past the highest nonzero limb (0 for zero), and the lowest nonzero one (N for zero).
    int usedLimbs() const {
        int n = N;
        while (n > 0 && limb[n - 1] == 0) --n;
        return n;
    }
    int lowestLimb() const {
        int n = 0;
        while (n < N && limb[n] == 0) ++n;
        return n;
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

    // The magnitude / divisor, quotient and remainder, for 0 < divisor < 2^56:
    // long division by steps of 64 - b bits (32 at most) for a divisor of b
    // bits, so that the running remainder (below the divisor) shifted by a
    // step stays below 2^64.
    WideInteger dividedMagnitude(std::uint64_t divisor, std::uint64_t& remainder) const {
        const WideInteger m = magnitude();
        int bits = 0;
        while (bits < 64 && (divisor >> bits) != 0) ++bits;
        const int step = bits <= 32 ? 32 : 64 - bits;
        WideInteger q;
        std::uint64_t r = 0;
        for (int low = 32 * m.usedLimbs(); low > 0;) {
            const int take = low < step ? low : step;
            low -= take;
            r = (r << take) | m.bitsAt(low, take);
            q.orBitsAt(low, r / divisor);
            r %= divisor;
        }
        remainder = r;
        return q;
    }

    // The `count` bits (at most 32) from bit `low` up.
    std::uint64_t bitsAt(int low, int count) const {
        const int i = low / 32, shift = low % 32;
        std::uint64_t v = limb[i];
        if (i + 1 < N) v |= std::uint64_t{limb[i + 1]} << 32;
        return (v >> shift) & ((std::uint64_t{1} << count) - 1);
    }
    // Sets the bits of v (below 2^32) from bit `low` up, where they are 0.
    void orBitsAt(int low, std::uint64_t v) {
        const int i = low / 32, shift = low % 32;
        const std::uint64_t shifted = v << shift;
        limb[i] |= static_cast<std::uint32_t>(shifted);
        if (i + 1 < N) limb[i + 1] |= static_cast<std::uint32_t>(shifted >> 32);
    }
};

// The product a·b modulo 2^(32·R), the signed product where it fits (as it
// always does in M + K limbs): the product of the magnitudes, negated when
// the signs differ. A magnitude modulo 2^(32·M) is congruent to ± the value
// (the most negative value is its own), so the bits are those of the
// schoolbook product over every limb. Small operands take every limb product
// (loops of fixed bounds, no branches on the data); larger ones their nonzero
// limbs alone, as the areas use a third of the 384 bits or less.
template <int R, int M, int K>
WideInteger<R> productOf(const WideInteger<M>& a, const WideInteger<K>& b) {
    const std::uint32_t signA = a.signMask(), signB = b.signMask();
    const WideInteger<M> x = a.negatedWhere(signA);
    const WideInteger<K> y = b.negatedWhere(signB);
    WideInteger<R> r;
    if constexpr (M * K <= 16) {
        for (int i = 0; i < M && i < R; ++i) {
            std::uint64_t carry = 0;
            for (int j = 0; j < K && i + j < R; ++j) {
                // At most (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1.
                const std::uint64_t p = std::uint64_t{x.limb[i]} * y.limb[j] + r.limb[i + j] + carry;
                r.limb[i + j] = static_cast<std::uint32_t>(p);
                carry = p >> 32;
            }
            if (i + K < R) r.limb[i + K] = static_cast<std::uint32_t>(carry);  // no earlier row reached it
        }
    } else {
        const int xEnd = x.usedLimbs(), yStart = y.lowestLimb(), yEnd = y.usedLimbs();
        for (int i = x.lowestLimb(); i < xEnd && i < R; ++i) {
            const std::uint64_t xi = x.limb[i];
            if (xi == 0) continue;
            const int end = yEnd < R - i ? yEnd : R - i;
            std::uint64_t carry = 0;
            for (int j = yStart; j < end; ++j) {
                const std::uint64_t p = xi * y.limb[j] + r.limb[i + j] + carry;
                r.limb[i + j] = static_cast<std::uint32_t>(p);
                carry = p >> 32;
            }
            for (int k = i + end; carry != 0 && k < R; ++k) {
                const std::uint64_t s = std::uint64_t{r.limb[k]} + carry;
                r.limb[k] = static_cast<std::uint32_t>(s);
                carry = s >> 32;
            }
        }
    }
    return r.negatedWhere(signA ^ signB);
}

// The product of two 64-bit integers, exactly, in 128 bits: the same bits as
// productOf<4> of the two as WideInteger<2>, from the 32-bit halves of the
// magnitudes (each at most 2^63, their product at most 2^126).
inline WideInteger<4> productOf64(std::int64_t a, std::int64_t b) {
    const std::uint64_t ua = a < 0 ? 0 - static_cast<std::uint64_t>(a) : static_cast<std::uint64_t>(a);
    const std::uint64_t ub = b < 0 ? 0 - static_cast<std::uint64_t>(b) : static_cast<std::uint64_t>(b);
    const std::uint64_t a0 = ua & 0xFFFFFFFFu, a1 = ua >> 32, b0 = ub & 0xFFFFFFFFu, b1 = ub >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);  // below 3 · 2^32
    const std::uint64_t high = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);          // below 2^64
    WideInteger<4> r;
    r.limb[0] = static_cast<std::uint32_t>(p00);
    r.limb[1] = static_cast<std::uint32_t>(mid);
    r.limb[2] = static_cast<std::uint32_t>(high);
    r.limb[3] = static_cast<std::uint32_t>(high >> 32);
    return r.negatedWhere((a < 0) != (b < 0) ? 0xFFFFFFFFu : 0);
}

}  // namespace naroze::sheets
