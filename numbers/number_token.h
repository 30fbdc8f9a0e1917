#pragma once

#include <cstddef>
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

}  // namespace naroze
