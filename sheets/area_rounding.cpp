#include "sheets/area_rounding.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace naroze::sheets {
namespace {

AreaInteger timesPowerOfTen(const AreaInteger& v, int decimals) {
    std::int64_t p = 1;
    for (int i = 0; i < decimals; ++i) p *= 10;
    return v * AreaInteger::of(p);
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
    std::vector<AreaInteger> remainders;
    PrintedArea sum;
    for (const AreaInteger& t : twice) {
        const AreaInteger scaled = timesPowerOfTen(t, decimals);
        units.push_back(scaled.floorShifted(kUnitShift));
        remainders.push_back(scaled.lowBits(kUnitShift));
        sum += units.back();
    }
    const AreaInteger one = AreaInteger::of(1);
    std::size_t give = 0;
    for (PrintedArea s = sum; give < n && compare(s, total) < 0; s += one) ++give;
    if (give == 0) return units;
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return compare(remainders[a], remainders[b]) > 0; });
    if (give < n) {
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
    }
    for (std::size_t i = 0; i < give; ++i) units[order[i]] += one;
    return units;
}

std::string areaText(const PrintedArea& area, int decimals) {
    std::string digits;
    PrintedArea rest = area.negative() ? -area : area;
    for (int count = 0; !rest.zero() || count <= decimals;) {
        std::uint64_t digit = 0;
        rest = rest.dividedMagnitude(10, digit);
        digits.push_back(static_cast<char>('0' + digit));
        if (++count == decimals) digits.push_back('.');
    }
    if (area.negative()) digits.push_back('-');
    std::reverse(digits.begin(), digits.end());
    return digits;
}

}  // namespace naroze::sheets
