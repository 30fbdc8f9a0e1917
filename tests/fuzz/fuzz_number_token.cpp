// Any token of up to 64 bytes: the number grammar either gives a value, rejects
// the token or raises the overflow trap; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "extended/float_trap.h"
#include "extended/floating_point_mode.h"
#include "numbers/format_fixed.h"
#include "numbers/number_token.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    naroze::setFloatingPointMode();
    if (size > naroze::kMaxTokenLength) size = naroze::kMaxTokenLength;
    const std::string_view token(reinterpret_cast<const char*>(data), size);
    try {
        if (std::optional<double> value = naroze::numberFromToken(token)) {
            // Every value read can be written: at least 5 characters, at most a sign, 37 digits and 3 more.
            const std::string field = naroze::formatFixed(*value, 5, 2);
            if (field.size() < 5 || field.size() > 41) __builtin_trap();
        }
    } catch (const naroze::FloatTrap& trap) {
        if (trap.condition != naroze::FloatCondition::overflow) __builtin_trap();
    }
    return 0;
}
