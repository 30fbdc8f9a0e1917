/*
 * Works out which map sheets a segment or a line of vertices passes through, and where, and cuts a
 * segment to one sheet. Coordinates become exact rationals at the start, so comparisons with frame
 * lines have no rounding. Positions on segment AB are shares t from 0 at A to 1 at B; crossing
 * sorts the shares where frame lines are met and names the sheet between neighbours. Only the
 * printed digits go through the rounded arithmetic of interpolateCorner and formatFixed.
 * crossingOfLine builds its answer from the text that crossing returns, so it depends on that
 * layout.
 */
#include "sheets_model.h"

#include <cstdio>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <gmpxx.h>

#include "exact_model.h"

namespace naroze::reference {
namespace {

// The regulation's numbers: the 1:10 000 sheet is 5,000 m by 8,000 m from
// X 4,920,000 and from the zone's millions plus 332,000 in Y.
const mpq_class kSouth(4920000);
const mpq_class kWestOffset(332000);

// Rounds towards minus infinity, where integer division in C++ would round towards zero, so a
// point south or west of an origin gets a negative index and not 0.
mpz_class floorOf(const mpq_class& q) {
    mpz_class r;
    mpz_fdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    return r;
}

// A finite double is a binary fraction and converts without rounding; a NaN or an infinity has no
// rational value.
mpq_class exact(double d) { return mpq_class(d); }

struct Step {
    long x, y;
};

Step stepOf(int denominator) {
    switch (denominator) {
    case 10000: return {5000, 8000};
    case 5000: return {2500, 4000};
    case 2000: return {1000, 1600};
    case 1000: return {500, 800};
    default: return {250, 400};
    }
}

int zoneAt(const mpq_class& y) { return static_cast<int>(floorOf(y / 1000000).get_si()); }

// The quarter numbers: 1 north-west, 2 north-east, 3 south-west, 4 south-east.
int quarter(bool north, bool east) { return (north ? 1 : 3) + (east ? 1 : 0); }

// Sheets are half open: floor and >= give a point on a shared frame line to the northern or
// eastern sheet. X 5411300, Y 7344900 in zone 7 gives 7.098.01 with lx = 1300 and ly = 4900, and
// at 1:500 the full id 7.098.01.19.3.1. The zone is passed in, so that a whole segment is numbered
// from one origin.
std::string idAt(const mpq_class& x, const mpq_class& y, int denominator, int zone) {
    const mpq_class west = mpq_class(zone) * 1000000 + kWestOffset;
    const long ppp = floorOf((x - kSouth) / 5000).get_si();
    const long ss = floorOf((y - west) / 8000).get_si();
    mpq_class lx = x - kSouth - mpq_class(5000 * ppp);  // within the 1:10 000 sheet
    mpq_class ly = y - west - mpq_class(8000 * ss);
    char text[64];
    int n = std::snprintf(text, sizeof text, "%d.%03ld.%02ld", zone, ppp, ss);
    if (denominator == 5000) {
        std::snprintf(text + n, sizeof text - n, ".%d", quarter(lx >= 2500, ly >= 4000));
        return text;
    }
    if (denominator == 10000) return text;
    // Numbers the 25 sheets from 1 in the north-west, row by row: row 1 from the south and column
    // 3 give (4 - 1) * 5 + 3 + 1 = 19.
    const long rowFromSouth = floorOf(lx / 1000).get_si(), column = floorOf(ly / 1600).get_si();
    n += std::snprintf(text + n, sizeof text - n, ".%02ld", (4 - rowFromSouth) * 5 + column + 1);
    lx -= mpq_class(1000 * rowFromSouth);
    ly -= mpq_class(1600 * column);
    // A 1:500 sheet is a quarter of a 1:1000 sheet, so both scales write this quarter, and lx and
    // ly are then reduced to it for the next one.
    if (denominator <= 1000) {
        const bool north = lx >= 500, east = ly >= 800;
        n += std::snprintf(text + n, sizeof text - n, ".%d", quarter(north, east));
        if (north) lx -= 500;
        if (east) ly -= 800;
    }
    if (denominator == 500) std::snprintf(text + n, sizeof text - n, ".%d", quarter(lx >= 250, ly >= 400));
    return text;
}

std::string field(double v, int decimals) {
    const std::string f = formatFixed(v, 5, decimals);
    // Drops the padding, and also the blank that stands for a plus sign in the exponent form.
    return f.substr(f.find_first_not_of(' '));
}

std::string joined(std::string a, std::string_view b) {
    a += ' ';
    a += b;
    return a;
}

std::string pair(double x, double y, int decimals) { return joined(field(x, decimals), field(y, decimals)); }

// The point at share t of AB: on a line of constant X (xLine), of constant Y
// (yLine), or both.
std::string pointText(double xA, double yA, double xB, double yB, const std::optional<mpq_class>& xLine,
                      const std::optional<mpq_class>& yLine, int decimals) {
    // At a node both coordinates are known, so nothing is interpolated or rounded. Otherwise
    // exactly one line must be set, and AB must not run parallel to it.
    if (xLine && yLine) return pair(xLine->get_d(), yLine->get_d(), decimals);
    const bool knownX = xLine.has_value();
    const double known = knownX ? xLine->get_d() : yLine->get_d();
    const CornerResult r = interpolateCorner(xA, yA, xB, yB, knownX ? "X" : "Y", known);
    return pair(r.x, r.y, decimals);
}

struct Lines {
    std::optional<mpq_class> x, y;
};

}  // namespace

std::string sheetIdAt(double x, double y, int denominator) {
    return idAt(exact(x), exact(y), denominator, zoneAt(exact(y)));
}

std::string crossing(double xA, double yA, double xB, double yB, int denominator, int decimals) {
    const mpq_class ax = exact(xA), ay = exact(yA), bx = exact(xB), by = exact(yB);
    const int zone = zoneAt(ay);
    const Step step = stepOf(denominator);
    const mpq_class westY = mpq_class(zone) * 1000000 + kWestOffset;
    // Every share of AB strictly inside it where a frame line is met, with the lines met there.
    std::map<mpq_class, Lines> events;
    auto collect = [&](const mpq_class& a, const mpq_class& b, const mpq_class& origin, long size, bool isX) {
        // A constant coordinate crosses no line of its kind, and b - a below would be a zero
        // divisor.
        if (a == b) return;
        const mpq_class low = a < b ? a : b, high = a < b ? b : a;
        // Starts with the line at or below the lower end; lines that meet AB at or beyond its ends
        // are dropped by their share. From 5411000 to 5419000 at 1:10 000 that leaves 5415000, at
        // t = 1/2.
        for (mpz_class k = floorOf((low - origin) / size); origin + mpq_class(k * size) <= high; ++k) {
            const mpq_class line = origin + mpq_class(k * size);
            const mpq_class t = (line - a) / (b - a);
            if (t <= 0 || t >= 1) continue;
            (isX ? events[t].x : events[t].y) = line;
        }
    };
    collect(ax, bx, kSouth, step.x, true);
    collect(ay, by, westY, step.y, false);
    // Along a frame line every point of AB is on it.
    auto along = [&](const mpq_class& a, const mpq_class& b, const mpq_class& origin, long size) {
        // Such a segment gets no event for this coordinate from collect, so the line is added to
        // its crossing points separately.
        return a == b && floorOf((a - origin) / size) * size == a - origin;
    };
    const bool alongX = along(ax, bx, kSouth, step.x), alongY = along(ay, by, westY, step.y);

    auto idBetween = [&](const mpq_class& t0, const mpq_class& t1) {
        // No frame line is crossed between neighbouring shares, so the midpoint stands for the
        // whole stretch, with no doubt about which side of a crossing is meant.
        const mpq_class t = (t0 + t1) / 2;
        return idAt(ax + t * (bx - ax), ay + t * (by - ay), denominator, zone);
    };
    std::vector<mpq_class> shares{0};
    for (const auto& [t, lines] : events) shares.push_back(t);
    shares.emplace_back(1);
    std::string answer = idBetween(shares[0], shares[1]);
    std::string last = answer;
    for (std::size_t i = 1; i + 1 < shares.size(); ++i) {
        const std::string next = idBetween(shares[i], shares[i + 1]);
        if (next == last) continue;
        Lines lines = events[shares[i]];
        // With the line AB runs along added, a crossing on it counts as a node and is printed from
        // exact coordinates.
        if (alongX) lines.x = ax;
        if (alongY) lines.y = ay;
        answer = joined(joined(std::move(answer), pointText(xA, yA, xB, yB, lines.x, lines.y, decimals)), next);
        last = next;
    }
    return answer;
}

std::string crossingOfLine(const std::vector<double>& v, int denominator, int decimals, bool numbered) {
    const std::size_t n = v.size() / 2;
    // Returns an empty string when unnumbered, so the callers need no separate branch.
    auto mark = [&](char kind, std::size_t k) { return numbered ? kind + std::to_string(k) + " " : std::string(); };
    std::string answer, first, last;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double xA = v[2 * k], yA = v[2 * k + 1], xB = v[2 * k + 2], yB = v[2 * k + 3];
        if (exact(xA) == exact(xB) && exact(yA) == exact(yB)) continue;
        // The segment's answer, each crossing after its mark: ID x y ID ... has a point at every third place.
        std::string segment;
        std::size_t place = 0;
        const std::string plain = crossing(xA, yA, xB, yB, denominator, decimals);
        std::size_t at = 0;
        for (;;) {
            const std::size_t blank = plain.find(' ', at);
            const std::string token = plain.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
            // Place 0 is an id and places 1 and 2 are x and y, so "A 1 2 B" on segment 0 becomes
            // "A s0 1 2 B".
            if (place % 3 == 1) segment += mark('s', k);
            segment += token;
            if (blank == std::string::npos) break;
            segment += ' ';
            at = blank + 1;
            ++place;
        }
        // With a single id there is no blank: find gives npos, rfind gives npos + 1 = 0, and both
        // take the whole text.
        const std::string from = plain.substr(0, plain.find(' ')), to = plain.substr(plain.rfind(' ') + 1);
        if (answer.empty()) {
            answer = segment;
            first = from;
        } else if (from == last) {
            // The segment starts in the sheet where the last one ended, so its first id is cut off
            // to avoid writing it twice. Marks stand only before points, so the id is at the front
            // in numbered text too.
            answer += segment.substr(from.size());
        } else {
            // The sheet changes at the vertex itself. Segments of no length were skipped, so k is
            // the last of several equal vertices.
            answer = joined(joined(std::move(answer), mark('v', k) + pair(xA, yA, decimals)), segment);
        }
        last = to;
    }
    // No segment had any length, so the line is a single point; v must hold at least one vertex.
    if (answer.empty()) return sheetIdAt(v[0], v[1], denominator);
    const bool ring = n >= 3 && v[0] == v[2 * n - 2] && v[1] == v[2 * n - 1];
    if (ring && last != first) answer = joined(joined(std::move(answer), mark('v', 0) + pair(v[0], v[1], decimals)), first);
    return answer;
}

std::string pieceOnSheetAt(double xA, double yA, double xB, double yB, double xP, double yP, int denominator,
                           int decimals) {
    const mpq_class ax = exact(xA), ay = exact(yA), bx = exact(xB), by = exact(yB);
    const mpq_class px = exact(xP), py = exact(yP);
    const int zone = zoneAt(py);
    const Step step = stepOf(denominator);
    const mpq_class westY = mpq_class(zone) * 1000000 + kWestOffset;
    // The frame is found from P with the same floor as in idAt, so a P on a frame line selects the
    // northern or eastern sheet.
    const mpq_class south = kSouth + mpq_class(floorOf((px - kSouth) / step.x) * step.x);
    const mpq_class west = westY + mpq_class(floorOf((py - westY) / step.y) * step.y);
    const mpq_class north = south + step.x, east = west + step.y;
    // The shares of AB within the closed frame: an interval, or none.
    mpq_class from = 0, to = 1;
    // Each call narrows the same from and to, so after both calls they hold the part of AB inside
    // the frame in X and in Y. From 5408000 to 5412000 against 5410000 and 5415000 the shares are
    // 1/2 and 7/4, which leaves 1/2 to 1.
    auto clip = [&](const mpq_class& a, const mpq_class& b, const mpq_class& low, const mpq_class& high) {
        if (a == b) {
            // No share exceeds 1, so from = 2 makes the interval empty whatever the other call
            // does.
            if (a < low || a > high) from = 2;
            return;
        }
        mpq_class t0 = (low - a) / (b - a), t1 = (high - a) / (b - a);
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > from) from = t0;
        if (t1 < to) to = t1;
    };
    clip(ax, bx, south, north);
    clip(ay, by, west, east);
    // Equal shares are not outside: AB touches the frame in one point, which is then printed
    // twice.
    if (from > to) return "OUTSIDE";
    auto at = [&](const mpq_class& t) {
        // An end of AB inside the frame is printed from its given coordinates. Any other share
        // came from clip, so its point lies exactly on at least one frame line, and the equality
        // tests below find it because the values are rationals.
        if (t == 0) return pair(xA, yA, decimals);
        if (t == 1) return pair(xB, yB, decimals);
        const mpq_class x = ax + t * (bx - ax), y = ay + t * (by - ay);
        Lines lines;
        if (x == south || x == north) lines.x = x;
        if (y == west || y == east) lines.y = y;
        return pointText(xA, yA, xB, yB, lines.x, lines.y, decimals);
    };
    return joined(at(from), at(to));
}

}  // namespace naroze::reference
