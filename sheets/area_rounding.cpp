#include "sheets/area_rounding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>

namespace naroze::sheets {
namespace {

AreaInteger timesPowerOfTen(const AreaInteger& v, int decimals) {
    std::int64_t p = 1;
    for (int i = 0; i < decimals; ++i) p *= 10;
    return productOf<12>(v, WideInteger<2>::of(p));
}

constexpr int kUnitShift = kTwiceAreaShift + 1;

}  // namespace

PrintedArea roundedArea(const AreaInteger& twice, int decimals) {
    const AreaInteger scaled = timesPowerOfTen(twice, decimals);
    const AreaInteger magnitude = scaled.negative() ? -scaled : scaled;
    const AreaInteger half = AreaInteger::of(1).shiftedLeft(kUnitShift - 1);
    const AreaInteger rounded = (magnitude + half).floorShifted(kUnitShift);
    return scaled.negative() ? -rounded : rounded;
}

std::vector<PrintedArea> apportionedAreas(const std::vector<AreaInteger>& twice, const PrintedArea& total,
                                          int decimals) {
    const std::size_t n = twice.size();
    std::vector<PrintedArea> units;
    units.reserve(n);
    PrintedArea sum;
    for (const AreaInteger& t : twice) {
        units.push_back(timesPowerOfTen(t, decimals).floorShifted(kUnitShift));
        sum += units.back();
    }
    const AreaInteger one = AreaInteger::of(1);
    std::size_t give = 0;
    for (PrintedArea s = sum; give < n && compare(s, total) < 0; s += one) ++give;
    if (give == 0) return units;
    if (give == n) {  // a unit to every part, whatever their order
        for (PrintedArea& u : units) u += one;
        return units;
    }
    std::vector<AreaInteger> remainders;
    remainders.reserve(n);
    for (const AreaInteger& t : twice) remainders.push_back(timesPowerOfTen(t, decimals).lowBits(kUnitShift));
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return compare(remainders[a], remainders[b]) > 0; });
    // A part's area is known to within 2^-60 m² (sheet_cut.h): remainders
    // within 2^-59 m² of the last one that gets a unit may be equal, as the
    // halves of a symmetric parcel are, and are taken as equal, the earlier
    // parts first.
    const AreaInteger tolerance = timesPowerOfTen(one.shiftedLeft(kUnitShift - 59), decimals);
    const AreaInteger& cut = remainders[order[give - 1]];
    std::vector<std::size_t> chosen, near;
    for (const std::size_t i : order) {
        if (compare(remainders[i], cut + tolerance) > 0) {
            chosen.push_back(i);
        } else if (compare(remainders[i] + tolerance, cut) >= 0) {
            near.push_back(i);
        }
    }
    std::sort(near.begin(), near.end());
    near.resize(give - chosen.size());
    chosen.insert(chosen.end(), near.begin(), near.end());
    order = chosen;
    for (std::size_t i = 0; i < give; ++i) units[order[i]] += one;
    return units;
}

std::string areaText(const PrintedArea& area, int decimals) {
    // The magnitude's digits nine at a time, lowest first: 10^9 < 2^32, so each
    // step divides a limb at a time. 384 bits hold fewer than 13 · 9 digits.
    constexpr std::uint64_t kNine = 1'000'000'000;
    std::array<std::uint32_t, 13> groups{};
    int count = 0;
    PrintedArea rest = area.magnitude();
    do {
        std::uint64_t group = 0;
        rest = rest.dividedMagnitude(kNine, group);
        groups[static_cast<std::size_t>(count++)] = static_cast<std::uint32_t>(group);
    } while (!rest.zero());
    char digits[13 * 9];
    int length = 0;
    for (int g = 0; g < count; ++g) {
        std::uint32_t v = groups[static_cast<std::size_t>(g)];
        for (int k = 0; k < 9; ++k, v /= 10) digits[length++] = static_cast<char>('0' + v % 10);
    }
    while (length > 1 && digits[length - 1] == '0') --length;
    while (length <= decimals) digits[length++] = '0';  // decimals ≤ 17 < 13 · 9
    std::string text;
    text.reserve(static_cast<std::size_t>(length) + 2);
    if (area.negative()) text.push_back('-');
    for (int i = length; i-- > 0;) {
        text.push_back(digits[i]);
        if (i == decimals && i != 0) text.push_back('.');
    }
    return text;
}

}  // namespace naroze::sheets
