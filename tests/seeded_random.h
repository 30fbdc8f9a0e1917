#pragma once

#include <cstdint>

namespace naroze::testing_support {

// SplitMix64: the same sequence on every compiler and processor, so that a seed
// names the same cases everywhere.
struct SeededRandom {
    std::uint64_t state;

    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    std::uint64_t below(std::uint64_t n) { return next() % n; }
    bool chance(int percent) { return below(100) < static_cast<std::uint64_t>(percent); }
    // Uniform in [0, 1), of 53 bits.
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
};

}  // namespace naroze::testing_support
