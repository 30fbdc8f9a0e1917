#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace naroze {

// The longest token that is converted; the characters after it stay unread.
inline constexpr std::size_t kMaxTokenLength = 64;

// The value of a number token: an optional sign, digits, an optional point with
// digits, an optional exponent letter E or e with an optional sign and at least
// one digit. Returns nothing (false) for a token outside that grammar. A finite value
// beyond the double range raises the overflow FloatTrap.
bool numberFromToken(std::string_view token, double& value);

inline std::optional<double> numberFromToken(std::string_view token) {
    double value;
    if (!numberFromToken(token, value)) return std::nullopt;
    return value;
}

// The two routes of a token's value below 2^64 with a small decimal exponent,
// apart so that they can be compared with each other: digits · 10^decimalExponent
// for non-zero digits, the extended step for |decimalExponent| < 32, the integer
// one for |decimalExponent| <= 27. Both round to 64 bits, then to the double.
namespace number_token_detail {
double scaledByExtended(std::uint64_t digits, int decimalExponent);
double scaledByIntegers(std::uint64_t digits, int decimalExponent);
}  // namespace number_token_detail

}  // namespace naroze
