/*
 * Names sheets and finds where lines and rings meet their frames, deciding every comparison in
 * exact rationals. idAt builds all the ids; crossing and pieceOnSheetAt work with shares of a
 * segment, 0 at A and 1 at B, and the functions for whole lines and rings are built on top.
 * Rounding enters only when a point is printed, through interpolateCorner and formatFixed of the
 * exact model. The covers share eachRowOfTheBox, which fixes the order of their ids, and each
 * supplies its own test of whether a sheet belongs. The zone is fixed once per segment or box and
 * handed down to idAt.
 */
#include "sheets_model.h"

#include <algorithm>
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

// GMP's floor division, so that offsets south or west of an origin get negative rows and columns
// instead of sharing number 0.
mpz_class floorOf(const mpq_class& q) {
    mpz_class r;
    mpz_fdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    return r;
}

// Every finite double is a rational with a power of two below, so nothing is rounded here; the
// value must be finite.
mpq_class exact(double d) { return mpq_class(d); }

int zoneAt(const mpq_class& y) { return static_cast<int>(floorOf(y / 1000000).get_si()); }

// The quarter numbers: 1 north-west, 2 north-east, 3 south-west, 4 south-east.
int quarter(bool north, bool east) { return (north ? 1 : 3) + (east ? 1 : 0); }

// Example at 1:500: x = 4933600, y = 7351000, zone 7. The offsets 13600 and 19000 give 2 and 2,
// leaving lx = 3600 and ly = 3000; row 3 and column 1 give number 7, leaving 600 and 1400; that is
// quarter 2, leaving 100 and 600, quarter 4. The id is 7.002.02.07.2.4. The zone is a parameter so
// that all points of one segment or box are numbered from the same west line.
std::string idAt(const mpq_class& x, const mpq_class& y, int denominator, int zone) {
    const mpq_class west = mpq_class(zone) * 1000000 + kWestOffset;
    const long ppp = floorOf((x - kSouth) / 5000).get_si();
    const long ss = floorOf((y - west) / 8000).get_si();
    mpq_class lx = x - kSouth - mpq_class(5000 * ppp);  // within the 1:10 000 sheet
    mpq_class ly = y - west - mpq_class(8000 * ss);
    char text[64];
    int n = std::snprintf(text, sizeof text, "%d.%03ld.%02ld", zone, ppp, ss);
    if (denominator == 5000) {
        // The 1:5 000 sheets quarter the 1:10 000 sheet and end the id here; the finer scales
        // divide the 1:10 000 sheet afresh into five by five.
        std::snprintf(text + n, sizeof text - n, ".%d", quarter(lx >= 2500, ly >= 4000));
        return text;
    }
    if (denominator == 10000) return text;
    const long rowFromSouth = floorOf(lx / 1000).get_si(), column = floorOf(ly / 1600).get_si();
    // Numbers run west to east from the northern row: row 4 from the south holds 1 to 5, row 0
    // holds 21 to 25.
    n += std::snprintf(text + n, sizeof text - n, ".%02ld", (4 - rowFromSouth) * 5 + column + 1);
    lx -= mpq_class(1000 * rowFromSouth);
    ly -= mpq_class(1600 * column);
    if (denominator <= 1000) {
        const bool north = lx >= 500, east = ly >= 800;
        n += std::snprintf(text + n, sizeof text - n, ".%d", quarter(north, east));
        // Moves the remainders into the chosen quarter, since the 1:500 test below measures from
        // that quarter's own south-west corner.
        if (north) lx -= 500;
        if (east) ly -= 800;
    }
    if (denominator == 500) std::snprintf(text + n, sizeof text - n, ".%d", quarter(lx >= 250, ly >= 400));
    return text;
}

// Drops the blanks that the width may leave in front, so that fields stand exactly one blank
// apart. crossingOfLine and coverOfLine split their text on single blanks and rely on this.
std::string field(double v, int decimals) {
    const std::string f = formatFixed(v, 5, decimals);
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
    // At a frame corner both coordinates are known, so nothing is interpolated. Otherwise one of
    // the two lines must be set, and the other coordinate comes from interpolateCorner.
    if (xLine && yLine) return pair(xLine->get_d(), yLine->get_d(), decimals);
    const bool knownX = xLine.has_value();
    const double known = knownX ? xLine->get_d() : yLine->get_d();
    const CornerResult r = interpolateCorner(xA, yA, xB, yB, knownX ? "X" : "Y", known);
    return pair(r.x, r.y, decimals);
}

// The frame lines met at one share of a segment: x for a line of constant X, y for one of constant
// Y, both at a corner.
struct Lines {
    std::optional<mpq_class> x, y;
};

}  // namespace

// Height in X, then width in Y. These sizes must agree with the divisions in idAt, or frames and
// ids would part. Any denominator not listed gets the 1:500 size.
Step stepOf(int denominator) {
    switch (denominator) {
    case 10000: return {5000, 8000};
    case 5000: return {2500, 4000};
    case 2000: return {1000, 1600};
    case 1000: return {500, 800};
    default: return {250, 400};
    }
}

// A point on a frame line gets the sheet north or east of it, as the floors and the >= tests in
// idAt have it.
std::string sheetIdAt(double x, double y, int denominator) {
    return idAt(exact(x), exact(y), denominator, zoneAt(exact(y)));
}

// Cuts AB at every frame line it meets, names the sheet of each stretch from its midpoint, and
// prints a point wherever the name changes. At 1:10 000, from (4921000, 7336000) to (4931000,
// 7336000), the lines X = 4925000 and 4930000 are met at shares 0.4 and 0.9, giving 7.000.00,
// 7.001.00 and 7.002.00 with a point between each two.
std::string crossing(double xA, double yA, double xB, double yB, int denominator, int decimals) {
    const mpq_class ax = exact(xA), ay = exact(yA), bx = exact(xB), by = exact(yB);
    const int zone = zoneAt(ay);
    const Step step = stepOf(denominator);
    const mpq_class westY = mpq_class(zone) * 1000000 + kWestOffset;
    // Every share of AB strictly inside it where a frame line is met, with the lines met there.
    std::map<mpq_class, Lines> events;
    auto collect = [&](const mpq_class& a, const mpq_class& b, const mpq_class& origin, long size, bool isX) {
        // A segment with this coordinate constant crosses none of these lines, and the share below
        // would divide by zero.
        if (a == b) return;
        const mpq_class low = a < b ? a : b, high = a < b ? b : a;
        // Begins with the line at or below the low end; lines outside AB or through its ends are
        // dropped by the test on t.
        for (mpz_class k = floorOf((low - origin) / size); origin + mpq_class(k * size) <= high; ++k) {
            const mpq_class line = origin + mpq_class(k * size);
            // Being exact, the shares of an X line and a Y line met at one point are equal and
            // fall into one map entry, which marks a corner.
            const mpq_class t = (line - a) / (b - a);
            if (t <= 0 || t >= 1) continue;
            (isX ? events[t].x : events[t].y) = line;
        }
    };
    collect(ax, bx, kSouth, step.x, true);
    collect(ay, by, westY, step.y, false);
    // Along a frame line every point of AB is on it.
    auto along = [&](const mpq_class& a, const mpq_class& b, const mpq_class& origin, long size) {
        return a == b && floorOf((a - origin) / size) * size == a - origin;
    };
    const bool alongX = along(ax, bx, kSouth, step.x), alongY = along(ay, by, westY, step.y);

    auto idBetween = [&](const mpq_class& t0, const mpq_class& t1) {
        // The midpoint lies strictly between two neighbouring events, so it is on no line that AB
        // crosses. If AB runs along a line, the stretch goes to the sheet north or east of it.
        const mpq_class t = (t0 + t1) / 2;
        return idAt(ax + t * (bx - ax), ay + t * (by - ay), denominator, zone);
    };
    // The map keeps the shares in rising order and all lie strictly between 0 and 1, so the ends
    // can simply be put round them. With no events, one stretch and one id remain.
    std::vector<mpq_class> shares{0};
    for (const auto& [t, lines] : events) shares.push_back(t);
    shares.emplace_back(1);
    std::string answer = idBetween(shares[0], shares[1]);
    std::string last = answer;
    for (std::size_t i = 1; i + 1 < shares.size(); ++i) {
        const std::string next = idBetween(shares[i], shares[i + 1]);
        if (next == last) continue;
        Lines lines = events[shares[i]];
        // collect adds nothing for a line AB runs along, so it is filled in here; the point is
        // then printed as a corner.
        if (alongX) lines.x = ax;
        if (alongY) lines.y = ay;
        answer = joined(joined(std::move(answer), pointText(xA, yA, xB, yB, lines.x, lines.y, decimals)), next);
        last = next;
    }
    return answer;
}

// Joins the answers of the segments so that the sheet on both sides of a vertex is named once, and
// a vertex where the sheet changes is printed as a crossing itself. v must hold at least one
// point.
std::string crossingOfLine(const std::vector<double>& v, int denominator, int decimals, bool numbered) {
    const std::size_t n = v.size() / 2;
    auto mark = [&](char kind, std::size_t k) { return numbered ? kind + std::to_string(k) + " " : std::string(); };
    std::string answer, first, last;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double xA = v[2 * k], yA = v[2 * k + 1], xB = v[2 * k + 2], yB = v[2 * k + 3];
        // Repeated vertices are skipped but k still counts them, so the marks follow the vertex
        // numbers of the input.
        if (exact(xA) == exact(xB) && exact(yA) == exact(yB)) continue;
        // The segment's answer, each crossing after its mark: ID x y ID ... has a point at every third place.
        std::string segment;
        std::size_t place = 0;
        const std::string plain = crossing(xA, yA, xB, yB, denominator, decimals);
        std::size_t at = 0;
        for (;;) {
            const std::size_t blank = plain.find(' ', at);
            const std::string token = plain.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
            if (place % 3 == 1) segment += mark('s', k);
            segment += token;
            if (blank == std::string::npos) break;
            segment += ' ';
            at = blank + 1;
            ++place;
        }
        // With a single id there is no blank: find gives npos and takes the whole text, and
        // rfind's npos plus 1 wraps to 0, which does the same.
        const std::string from = plain.substr(0, plain.find(' ')), to = plain.substr(plain.rfind(' ') + 1);
        if (answer.empty()) {
            answer = segment;
            first = from;
        } else if (from == last) {
            // Drops the repeated id but keeps the blank after it: an answer ending in P followed
            // by the segment "P x y Q" grows by " x y Q".
            answer += segment.substr(from.size());
        } else {
            // The sheets before and after the vertex differ, so the vertex lies on a frame line
            // and stands between the two ids.
            answer = joined(joined(std::move(answer), mark('v', k) + pair(xA, yA, decimals)), segment);
        }
        last = to;
    }
    // No segment had any length, so the line is one point and its sheet is the whole answer.
    if (answer.empty()) return sheetIdAt(v[0], v[1], denominator);
    const bool ring = n >= 3 && v[0] == v[2 * n - 2] && v[1] == v[2 * n - 1];
    // A closed line can change sheet at its first vertex too; this crossing is seen only after the
    // last segment, and is marked as vertex 0.
    if (ring && last != first) answer = joined(joined(std::move(answer), mark('v', 0) + pair(v[0], v[1], decimals)), first);
    return answer;
}

// Narrows the shares [0, 1] of AB to those within the frame round P, first in X, then in Y. For P
// = (4926000, 7336000) at 1:10 000 and AB from (4921000, 7336000) to (4931000, 7336000), X leaves
// 0.4 to 0.9 and Y changes nothing. The frame is closed, so a mere touch gives the same point
// twice.
std::string pieceOnSheetAt(double xA, double yA, double xB, double yB, double xP, double yP, int denominator,
                           int decimals) {
    const mpq_class ax = exact(xA), ay = exact(yA), bx = exact(xB), by = exact(yB);
    const mpq_class px = exact(xP), py = exact(yP);
    const int zone = zoneAt(py);
    const Step step = stepOf(denominator);
    const mpq_class westY = mpq_class(zone) * 1000000 + kWestOffset;
    const mpq_class south = kSouth + mpq_class(floorOf((px - kSouth) / step.x) * step.x);
    const mpq_class west = westY + mpq_class(floorOf((py - westY) / step.y) * step.y);
    const mpq_class north = south + step.x, east = west + step.y;
    // The shares of AB within the closed frame: an interval, or none.
    mpq_class from = 0, to = 1;
    auto clip = [&](const mpq_class& a, const mpq_class& b, const mpq_class& low, const mpq_class& high) {
        if (a == b) {
            // 2 lies beyond any share. As from only rises and to only falls from 1, the result
            // stays empty whatever the other clip does.
            if (a < low || a > high) from = 2;
            return;
        }
        mpq_class t0 = (low - a) / (b - a), t1 = (high - a) / (b - a);
        // When AB runs towards falling coordinates, the high line is met first.
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > from) from = t0;
        if (t1 < to) to = t1;
    };
    clip(ax, bx, south, north);
    clip(ay, by, west, east);
    if (from > to) return "OUTSIDE";
    auto at = [&](const mpq_class& t) {
        // The ends are printed from the given doubles, without interpolation.
        if (t == 0) return pair(xA, yA, decimals);
        if (t == 1) return pair(xB, yB, decimals);
        const mpq_class x = ax + t * (bx - ax), y = ay + t * (by - ay);
        Lines lines;
        // A share strictly between 0 and 1 came from one of the four frame lines, and exact
        // arithmetic gives that line back, so pointText gets at least one of the two.
        if (x == south || x == north) lines.x = x;
        if (y == west || y == east) lines.y = y;
        return pointText(xA, yA, xB, yB, lines.x, lines.y, decimals);
    };
    return joined(at(from), at(to));
}

namespace {

struct Point {
    mpq_class x, y;
};

// The part of the polygon on the side of the line `coordinate` = `bound` that
// `keep` tells (Sutherland–Hodgman, one edge of the frame).
std::vector<Point> clipped(const std::vector<Point>& polygon, bool onX, const mpq_class& bound, bool keepAbove) {
    std::vector<Point> out;
    const auto inside = [&](const Point& p) {
        const mpq_class& v = onX ? p.x : p.y;
        return keepAbove ? v >= bound : v <= bound;
    };
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % polygon.size()];
        if (inside(a)) out.push_back(a);
        // Ends on different sides have different coordinates, so the divisor is not zero. If one
        // end is on the bound, the cut point may repeat it, which adds nothing to the area.
        if (inside(a) != inside(b)) {
            const mpq_class t = onX ? (bound - a.x) / (b.x - a.x) : (bound - a.y) / (b.y - a.y);
            out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    }
    return out;
}

// Left doubled and signed, since coverOfRing only asks whether it is zero.
mpq_class twiceArea(const std::vector<Point>& polygon) {
    mpq_class sum = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % polygon.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

// The sheets of the vertices' bounding box: for each row from the north, the
// row's south and north line and each sheet west to east with its id.
template <typename Row>
void eachRowOfTheBox(const std::vector<double>& vertices, int denominator, Row row) {
    const Step step = stepOf(denominator);
    mpq_class xLow = exact(vertices[0]), xHigh = xLow, yLow = exact(vertices[1]), yHigh = yLow;
    for (std::size_t k = 0; k < vertices.size(); k += 2) {
        const mpq_class x = exact(vertices[k]), y = exact(vertices[k + 1]);
        if (x < xLow) xLow = x;
        if (x > xHigh) xHigh = x;
        if (y < yLow) yLow = y;
        if (y > yHigh) yHigh = y;
    }
    // One zone serves the whole box, taken from its lowest Y, so the columns are counted from a
    // single west line.
    const int zone = zoneAt(yLow);
    const mpq_class west = mpq_class(zone) * 1000000 + kWestOffset;
    // If the box's high side lies on a frame line, the row or column beyond it is included too;
    // the callers must drop the sheets they do not cover.
    const long firstRow = floorOf((xLow - kSouth) / step.x).get_si(), lastRow = floorOf((xHigh - kSouth) / step.x).get_si();
    const long firstColumn = floorOf((yLow - west) / step.y).get_si();
    const long lastColumn = floorOf((yHigh - west) / step.y).get_si();
    for (long r = lastRow; r >= firstRow; --r) {
        const mpq_class south = kSouth + mpq_class(r * step.x), north = south + step.x;
        std::vector<std::pair<long, std::string>> sheets;
        for (long c = firstColumn; c <= lastColumn; ++c) {
            const mpq_class sheetWest = west + mpq_class(c * step.y);
            // The centre is on no frame line, so the id is surely this sheet's.
            sheets.emplace_back(c, idAt(south + mpq_class(step.x, 2), sheetWest + mpq_class(step.y, 2), denominator, zone));
        }
        // The west handed over is the zone's, not the sheet's: a sheet begins at west plus its
        // column times the width.
        row(south, north, west, step.y, sheets);
    }
}

}  // namespace

// Clips the ring to a row once, then that strip to each sheet, and keeps the sheets left with
// area. The last vertex must repeat the first, as the loop leaves it out: five vertices give four
// points. The ring should be simple, because parts turning opposite ways could cancel in the
// signed area; coverOfAnyRing counts windings instead.
std::string coverOfRing(const std::vector<double>& vertices, int denominator) {
    std::vector<Point> ring;
    for (std::size_t k = 0; k + 2 < vertices.size(); k += 2) ring.push_back({exact(vertices[k]), exact(vertices[k + 1])});
    std::string answer;
    eachRowOfTheBox(vertices, denominator, [&](const mpq_class& south, const mpq_class& north, const mpq_class& west,
                                               long width, const std::vector<std::pair<long, std::string>>& sheets) {
        const std::vector<Point> row = clipped(clipped(ring, true, south, true), true, north, false);
        for (const auto& [column, id] : sheets) {
            const mpq_class sheetWest = west + mpq_class(column * width);
            const std::vector<Point> piece =
                clipped(clipped(row, false, sheetWest, true), false, sheetWest + width, false);
            if (twiceArea(piece) == 0) continue;
            if (!answer.empty()) answer += ' ';
            answer += id;
        }
    });
    return answer;
}

// Cuts each row into bands of X at every vertex, every crossing of edges and every crossing of a
// sheet's side. Within a band the order of edges and sheet sides cannot change, so the line
// through its middle decides for the whole band. Inside means a winding number other than zero.
// The ring must be closed, or the windings would not come back to zero.
std::string coverOfAnyRing(const std::vector<double>& vertices, int denominator) {
    std::vector<std::pair<Point, Point>> edges;
    for (std::size_t k = 0; k + 3 < vertices.size(); k += 2) {
        const Point a{exact(vertices[k]), exact(vertices[k + 1])}, b{exact(vertices[k + 2]), exact(vertices[k + 3])};
        if (a.x != b.x || a.y != b.y) edges.emplace_back(a, b);
    }
    // The X of every vertex and of every point where two edges cross.
    std::vector<mpq_class> events;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const auto& [a, b] = edges[i];
        events.push_back(a.x);
        for (std::size_t j = i + 1; j < edges.size(); ++j) {
            const auto& [c, d] = edges[j];
            const mpq_class denominatorOfShares = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
            if (denominatorOfShares == 0) continue;  // parallel: where they meet, a vertex is
            // t and u are the shares along ab and cd. For (0,0)-(4,4) and (0,4)-(4,0) the divisor
            // is -32 and t = -16 / -32 = 1/2, so the event is X = 2.
            const mpq_class t = ((c.x - a.x) * (d.y - c.y) - (c.y - a.y) * (d.x - c.x)) / denominatorOfShares;
            const mpq_class u = ((c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x)) / denominatorOfShares;
            if (t >= 0 && t <= 1 && u >= 0 && u <= 1) events.push_back(a.x + t * (b.x - a.x));
        }
    }
    std::string answer;
    eachRowOfTheBox(vertices, denominator, [&](const mpq_class& south, const mpq_class& north, const mpq_class& west,
                                               long width, const std::vector<std::pair<long, std::string>>& sheets) {
        std::vector<mpq_class> bands = {south, north};
        for (const mpq_class& x : events) {
            if (x > south && x < north) bands.push_back(x);
        }
        // Where the edges cross the frame lines between the row's sheets and round them.
        for (const auto& [a, b] : edges) {
            // Runs one line past the last column, to take in the east side of the last sheet.
            for (long k = sheets.front().first; k <= sheets.back().first + 1; ++k) {
                const mpq_class line = west + mpq_class(k * width);
                // Only an edge with ends strictly on both sides counts; where an end is on the
                // line, its X is an event already.
                if ((a.y - line) * (b.y - line) >= 0 || a.y == b.y) continue;
                const mpq_class x = a.x + (line - a.y) / (b.y - a.y) * (b.x - a.x);
                if (x > south && x < north) bands.push_back(x);
            }
        }
        std::sort(bands.begin(), bands.end());
        std::vector<bool> covered(sheets.size(), false);
        for (std::size_t i = 0; i + 1 < bands.size(); ++i) {
            // The same X often comes from several sources; such bands have no height.
            if (bands[i] == bands[i + 1]) continue;
            const mpq_class mid = (bands[i] + bands[i + 1]) / 2;
            std::vector<std::pair<mpq_class, int>> crossings;
            for (const auto& [a, b] : edges) {
                // No vertex lies on mid, so each edge either crosses it cleanly or misses it.
                // Edges rising in X count +1, falling ones -1.
                if ((a.x < mid) == (b.x < mid)) continue;
                crossings.emplace_back(a.y + (mid - a.x) / (b.x - a.x) * (b.y - a.y), b.x > a.x ? 1 : -1);
            }
            std::sort(crossings.begin(), crossings.end());
            int winding = 0;
            for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
                winding += crossings[k].second;
                const mpq_class &from = crossings[k].first, &to = crossings[k + 1].first;
                // The winding is updated before this test, so edges lying on each other still all
                // count. A loop run twice gives 2 and is covered; two opposite runs give 0.
                if (winding == 0 || from == to) continue;
                for (std::size_t s = 0; s < sheets.size(); ++s) {
                    const mpq_class sheetWest = west + mpq_class(sheets[s].first * width);
                    // Strict on both sides: a stretch that only reaches the sheet's side does not
                    // cover it.
                    if (sheetWest < to && sheetWest + width > from) covered[s] = true;
                }
            }
        }
        for (std::size_t s = 0; s < sheets.size(); ++s) {
            if (!covered[s]) continue;
            if (!answer.empty()) answer += ' ';
            answer += sheets[s].second;
        }
    });
    return answer;
}

// Takes the ids from the crossings' text and puts them in the order of the box. Since the box
// visits each sheet once, a sheet the line comes back to is named once.
std::string coverOfLine(const std::vector<double>& vertices, int denominator) {
    // The ids among the crossings' fields: the only fields with more than one point.
    std::vector<std::string> named;
    const std::string crossings = crossingOfLine(vertices, denominator, 2);
    for (std::size_t start = 0; start < crossings.size();) {
        std::size_t end = crossings.find(' ', start);
        if (end == std::string::npos) end = crossings.size();
        const std::string f = crossings.substr(start, end - start);
        // In 7.002.02 the first and last point differ, while in 4925000.00 they are the same one.
        if (f.find('.') != f.rfind('.')) named.push_back(f);
        start = end + 1;
    }
    std::string answer;
    eachRowOfTheBox(vertices, denominator, [&](const mpq_class&, const mpq_class&, const mpq_class&, long,
                                               const std::vector<std::pair<long, std::string>>& sheets) {
        for (const auto& sheet : sheets) {
            if (std::find(named.begin(), named.end(), sheet.second) == named.end()) continue;
            if (!answer.empty()) answer += ' ';
            answer += sheet.second;
        }
    });
    return answer;
}

}  // namespace naroze::reference
