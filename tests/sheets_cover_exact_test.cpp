// The sheets of rings and lines (cover --scale with records) against the exact
// model: a ring's sheets are those on which it clipped to the frame has area.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gmpxx.h>
#include <gtest/gtest.h>

#include "reference/sheets_model.h"
#include "seeded_random.h"
#include "sheets/sheet_cover.h"
#include "sheets_tool/cover_records.h"
#include "test_counts.h"

namespace naroze {
namespace {

using testing_support::SeededRandom;

// The seeded tests index this with below(5), so a scale added or removed here needs that bound
// changed with it.
constexpr int kDenominators[] = {10000, 5000, 2000, 1000, 500};

// Joins the ids in the order of the visits with single blanks, the form in which the model
// answers. Comparing the two strings therefore checks order and repeated sheets as well as which
// sheets are named.
class Ids final : public sheets::CoverVisitor {
public:
    void sheet(const sheets::Sheet& sheet) override {
        // The blank goes before every id but the first, so a cover without sheets leaves an empty
        // string and countOf can count blanks.
        if (!text.empty()) text += ' ';
        text += sheets::sheetId(sheet);
    }
    std::string text;
};

// True where all vertices share the first one's zone. The seeded tests ask this before
// programCover, which dereferences the first vertex's zone unchecked. An empty vector also gives
// true, so callers test for emptiness first.
bool inOneZone(const std::vector<double>& v) {
    for (std::size_t k = 0; k < v.size(); k += 2) {
        // The second test is needed because two points without a zone compare equal: if the whole
        // ring lay outside the index, the first test alone would let it through.
        if (sheets::zoneOf(v[k], v[k + 1]) != sheets::zoneOf(v[0], v[1]) || !sheets::zoneOf(v[k], v[k + 1])) return false;
    }
    return true;
}

// The result is dereferenced unchecked, so the denominator has to be one that scaleFrom accepts.
sheets::Scale scaleOf(int denominator) { return *sheets::scaleFrom(std::to_string(denominator)); }

// The program's answer for a closed or an open record, as one string. The zone of the first vertex
// stands for the whole record, so all vertices must lie in that zone.
std::string programCover(const std::vector<double>& v, int denominator) {
    Ids ids;
    const std::size_t count = v.size() / 2;
    const int zone = *sheets::zoneOf(v[0], v[1]);
    if (sheets::isRing(v.data(), count)) {
        sheets::coverRing(v.data(), count, zone, scaleOf(denominator), ids);
    } else {
        sheets::coverLine(v.data(), count, zone, scaleOf(denominator), ids);
    }
    return ids.text;
}

// Walks the vertices from the last to the first but keeps X before Y within each: x1 y1 x2 y2
// becomes x2 y2 x1 y1. A closed ring stays closed, as its first and last vertices are equal. The
// unsigned k stops at 0 and does not wrap.
std::vector<double> reversed(const std::vector<double>& v) {
    std::vector<double> r;
    for (std::size_t k = v.size(); k >= 2; k -= 2) {
        r.push_back(v[k - 2]);
        r.push_back(v[k - 1]);
    }
    return r;
}

// One more than the number of blanks: two ids hold one blank. The empty string needs its own case,
// or no sheets would count as one.
std::size_t countOf(const std::string& ids) {
    return ids.empty() ? 0 : static_cast<std::size_t>(std::count(ids.begin(), ids.end(), ' ')) + 1;
}

// At 1:2000 the frame lines lie at X 5,816,000 + k·1000 and Y 6,434,400 + k·1600.
constexpr double X0 = 5816000, Y0 = 6434400;

// Marks a case too large to count by hand; the test then asks only for more than 4000 sheets.
constexpr std::size_t kThousands = SIZE_MAX;

TEST(CoverAgainstTheExactModel, RingsThatDecide) {
    struct Case {
        const char* name;
        std::vector<double> ring;
        int denominator;
        std::size_t sheets;  // as counted by hand
    };
    // Doubles near 5.8 million are 2^-30 m apart, about 1e-9, so a micrometre added to a frame
    // line is some thousand units and survives the rounding.
    const double micrometre = 1e-6;
    // The counts follow from the frame lines. The first ring spans X0 - 500 to X0 + 3500, parts of
    // five rows, and Y0 - 400 to Y0 + 6000, parts of five columns: 25 sheets. The U spans 3 by 3
    // sheets less the two of its notch: 7. The notch of a sheet and a half takes one whole sheet
    // out of 2 by 3 and leaves half of another, which still counts: 5. The edge through a node
    // meets the fourth sheet in that point alone, which is no area: 3.
    const Case cases[] = {
        {"holding whole sheets", {X0 - 500, Y0 - 400, X0 - 500, Y0 + 6000, X0 + 3500, Y0 + 6000, X0 + 3500, Y0 - 400,
                                  X0 - 500, Y0 - 400}, 2000, 5 * 5},
        {"a sheet's own frame", {X0, Y0, X0, Y0 + 1600, X0 + 1000, Y0 + 1600, X0 + 1000, Y0, X0, Y0}, 2000, 1},
        {"along a frame line, north of it", {X0, Y0 + 100, X0, Y0 + 900, X0 + 400, Y0 + 900, X0, Y0 + 100}, 2000, 1},
        {"along a frame line, south of it", {X0, Y0 + 100, X0, Y0 + 900, X0 - 400, Y0 + 900, X0, Y0 + 100}, 2000, 1},
        {"along a column line, west of it", {X0 + 100, Y0, X0 + 900, Y0, X0 + 500, Y0 - 700, X0 + 100, Y0}, 2000, 1},
        {"a diamond round a node", {X0 - 100, Y0, X0, Y0 + 100, X0 + 100, Y0, X0, Y0 - 100, X0 - 100, Y0}, 2000, 4},
        {"a square on one side of a node", {X0 - 100, Y0 - 100, X0, Y0 - 100, X0, Y0, X0 - 100, Y0, X0 - 100, Y0 - 100},
         2000, 1},
        {"a triangle with a vertex at a node", {X0, Y0, X0 + 300, Y0 + 100, X0 + 100, Y0 + 300, X0, Y0}, 2000, 1},
        {"an edge through a node", {X0 - 200, Y0 - 200, X0 + 200, Y0 + 200, X0 - 200, Y0 + 200, X0 - 200, Y0 - 200},
         2000, 3},
        {"a vertex on a frame line", {X0 - 300, Y0 + 500, X0, Y0 + 700, X0 - 300, Y0 + 900, X0 - 300, Y0 + 500}, 2000, 1},
        {"one micrometre past a frame line",
         {X0 - 300, Y0 + 500, X0 + micrometre, Y0 + 500, X0 + micrometre, Y0 + 900, X0 - 300, Y0 + 900, X0 - 300,
          Y0 + 500}, 2000, 2},
        {"one micrometre past a column line",
         {X0 + 300, Y0 + 1000, X0 + 300, Y0 + 1600 + micrometre, X0 + 600, Y0 + 1600 + micrometre, X0 + 600, Y0 + 1000,
          X0 + 300, Y0 + 1000}, 2000, 2},
        {"a hole-less concave ring round a sheet it leaves out",  // a U whose notch is two whole sheets
         {X0, Y0, X0 + 3000, Y0, X0 + 3000, Y0 + 1600, X0 + 1000, Y0 + 1600, X0 + 1000, Y0 + 3200, X0 + 3000, Y0 + 3200,
          X0 + 3000, Y0 + 4800, X0, Y0 + 4800, X0, Y0}, 2000, 7},
        {"a ring touching itself round a sheet it leaves out",  // an inner loop from a vertex of the outer boundary
         {X0, Y0, X0, Y0 + 2400, X0 + 1000, Y0 + 1600, X0 + 2000, Y0 + 1600, X0 + 2000, Y0 + 3200, X0 + 1000,
          Y0 + 3200, X0, Y0 + 2400, X0, Y0 + 4800, X0 + 3000, Y0 + 4800, X0 + 3000, Y0, X0, Y0}, 2000, 8},
        {"a notch of a sheet and a half along frame lines",
         {X0, Y0, X0 + 2000, Y0, X0 + 2000, Y0 + 1600, X0 + 500, Y0 + 1600, X0 + 500, Y0 + 3200, X0 + 2000, Y0 + 3200,
          X0 + 2000, Y0 + 4800, X0, Y0 + 4800, X0, Y0}, 2000, 5},
        {"a spike out and back across two sheets",
         {X0 + 100, Y0 + 100, X0 + 100, Y0 + 500, X0 + 300, Y0 + 500, X0 + 300, Y0 + 3500, X0 + 300, Y0 + 500,
          X0 + 500, Y0 + 500, X0 + 500, Y0 + 100, X0 + 100, Y0 + 100}, 2000, 1},
        {"a slanting spike back in two steps, one along part of the way out",
         {X0 + 100, Y0 + 100, X0 + 100, Y0 + 500, X0 + 300, Y0 + 500, X0 + 1700, Y0 + 3300, X0 + 1000, Y0 + 1900,
          X0 + 300, Y0 + 500, X0 + 500, Y0 + 500, X0 + 500, Y0 + 100, X0 + 100, Y0 + 100}, 2000, 1},
        {"a ring of no area", {X0 + 100, Y0 + 100, X0 + 2100, Y0 + 3300, X0 + 1100, Y0 + 1700, X0 + 100, Y0 + 100},
         2000, 0},
        {"a ring run round twice",
         {X0 + 500, Y0 + 500, X0 + 1500, Y0 + 500, X0 + 1500, Y0 + 1000, X0 + 500, Y0 + 500, X0 + 1500, Y0 + 500,
          X0 + 1500, Y0 + 1000, X0 + 500, Y0 + 500}, 2000, 2},
        {"a ring run round twice round a whole sheet",
         {X0 - 500, Y0 - 400, X0 + 1500, Y0 - 400, X0 + 1500, Y0 + 2000, X0 - 500, Y0 + 2000, X0 - 500, Y0 - 400,
          X0 + 1500, Y0 - 400, X0 + 1500, Y0 + 2000, X0 - 500, Y0 + 2000, X0 - 500, Y0 - 400}, 2000, 9},
        {"thousands of sheets at 1:500",
         {5700000, 6400000, 5720000, 6420000, 5700000, 6440000, 5680000, 6420000, 5700000, 6400000}, 500, kThousands},
    };
    for (const Case& c : cases) {
        const std::string expected = reference::coverOfRing(c.ring, c.denominator);
        EXPECT_EQ(programCover(c.ring, c.denominator), expected) << c.name;
        // Reversing a ring changes the sign of its winding and of its area but not the ground it
        // covers, so the same answer is expected.
        EXPECT_EQ(programCover(reversed(c.ring), c.denominator), expected) << c.name << ", the other way round";
        // The hand count is held against the model's answer, not the program's, so an error shared
        // by the model and the program would still show.
        if (c.sheets != kThousands) {
            EXPECT_EQ(countOf(expected), c.sheets) << c.name << ": " << expected;
        } else {
            EXPECT_GT(countOf(expected), 4000u) << c.name;
        }
    }
}

double uniform(SeededRandom& r) { return r.unit(); }

// A coordinate moved onto a nearby frame line, or a few units in the last place or a micrometre past it.
double nearLine(SeededRandom& r, double v, double origin, double step) {
    // The nearest line, by rounding to whole steps from the origin: with lines at X0 and X0 +
    // 1000, X0 + 430 goes to X0 and X0 + 700 to X0 + 1000. A coordinate can move by up to half a
    // step, enough to upset the order of a ring's vertices round its centre.
    const double line = origin + step * std::round((v - origin) / step);
    switch (r.below(4)) {
    case 0: return line;
    case 1: return line + (r.chance(50) ? 1e-6 : -1e-6);
    // One unit in the last place to either side of the line, the smallest step a double can make
    // off it.
    case 2: return std::nextafter(line, r.chance(50) ? 1e300 : 0.0);
    default: return v;
    }
}

// Whether each vertex lies strictly anticlockwise of the one before as seen from
// the centre, exactly: then the ring goes once round the centre and does not cross itself.
bool starShaped(const std::vector<double>& v, double cx, double cy) {
    // The closing vertex is left out, since the modulo below already leads from the last distinct
    // vertex back to the first.
    const std::size_t n = v.size() / 2 - 1;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        // A double converts to a rational without rounding, so the differences and the products
        // below are exact and the sign can be relied on even for vertices one unit apart.
        const mpq_class ax = mpq_class(v[2 * i]) - cx, ay = mpq_class(v[2 * i + 1]) - cy;
        const mpq_class bx = mpq_class(v[2 * j]) - cx, by = mpq_class(v[2 * j + 1]) - cy;
        // The cross product is positive for a turn of more than 0 and less than 180 degrees: (1,
        // 0) to (0, 1) gives 1, the way back -1. Zero means a repeated direction, a half turn or a
        // vertex on the centre; all of these reject the ring.
        if (ax * by - ay * bx <= 0) return false;
    }
    return true;
}

// A ring of 3 to 24 vertices round a centre, up to four sheets across, its
// vertices often on frame lines, at nodes or just past them.
std::vector<double> seededRing(SeededRandom& r, int zone, int denominator) {
    const sheets::SheetSize size = sheets::sizeOf(scaleOf(denominator));
    const double sx = static_cast<double>(size.x), sy = static_cast<double>(size.y);
    // Each initialiser makes one draw and they run in the order written, so a seed gives the same
    // ring on every compiler.
    const double cx = 5410000 + uniform(r) * 780000, cy = zone * 1e6 + 342000 + uniform(r) * 316000;
    // Between 0.05 and 2.05 sheet heights, for both axes: at 1:2000, with sheets 1000 m high, 50
    // to 2050 m.
    const double reach = (0.05 + 2 * uniform(r)) * sx;
    const std::size_t n = 3 + r.below(22);
    std::vector<double> angles;
    for (std::size_t i = 0; i < n; ++i) angles.push_back(6.283185307179586 * uniform(r));
    // Sorted angles take the vertices round the centre in order, whatever their radii; without
    // this nearly every ring would cross itself and be thrown away.
    std::sort(angles.begin(), angles.end());
    std::vector<double> v;
    for (const double a : angles) {
        const double radius = reach * (0.2 + 0.8 * uniform(r));
        // Whole multiples of 2^-10 m are held exactly by doubles of this size, and they keep the
        // denominators of the model's rationals small.
        double x = std::round((cx + radius * std::cos(a)) * 1024) / 1024;
        double y = std::round((cy + radius * std::sin(a)) * 1024) / 1024;
        if (r.chance(40)) x = nearLine(r, x, sheets::kRowOrigin, sx);
        if (r.chance(40)) y = nearLine(r, y, zone * 1e6 + sheets::kWestOffset, sy);
        v.push_back(x);
        v.push_back(y);
    }
    v.push_back(v[0]);
    v.push_back(v[1]);
    // An empty vector means that moving vertices onto frame lines, or a gap of half a turn between
    // them, spoiled the ring. The caller has to skip it and draw again.
    return starShaped(v, cx, cy) ? v : std::vector<double>{};
}

TEST(CoverAgainstTheExactModel, SeededRingsAtEveryScale) {
    SeededRandom r{20270102u};
    const long rings = testing_support::scaledCount(3000);
    long compared = 0, mismatches = 0;
    // The loop counts rings compared, not drawn, so skipped ones do not thin out the test. Ten
    // mismatches end it, to keep a broken build's output short.
    for (long i = 0; compared < rings && mismatches < 10; ++i) {
        const int zone = 5 + static_cast<int>(r.below(4));
        const int denominator = kDenominators[r.below(5)];
        std::vector<double> ring = seededRing(r, zone, denominator);
        if (ring.empty() || !inOneZone(ring)) continue;
        // The rings kept by starShaped all run the same way round, so half are turned to try the
        // other direction too.
        if (r.chance(50)) ring = reversed(ring);
        const std::string expected = reference::coverOfRing(ring, denominator), got = programCover(ring, denominator);
        // On rings that do not cross themselves both models apply and must agree. This is also
        // what supports coverOfAnyRing in the test of tangles, where it is the only reference.
        EXPECT_EQ(reference::coverOfAnyRing(ring, denominator), expected) << "the two models differ";
        if (got != expected) {
            ++mismatches;
            std::string text;
            for (const double d : ring) {
                char t[40];
                // Seventeen significant digits give back the same double when read again, so a
                // failing ring can be copied from the message and run as it was.
                std::snprintf(t, sizeof t, " %.17g", d);
                text += t;
            }
            ADD_FAILURE() << "cover --scale " << denominator << ":" << text << "\n  program " << got << "\n  model   "
                          << expected;
        }
        ++compared;
    }
    EXPECT_EQ(mismatches, 0);
}

// Rings of a few vertices anywhere in a box of some sheets, often on frame lines
// and nodes: they cross and touch themselves, run back along themselves, repeat a vertex.
std::vector<double> seededTangle(SeededRandom& r, int zone, int denominator) {
    const sheets::SheetSize size = sheets::sizeOf(scaleOf(denominator));
    const double sx = static_cast<double>(size.x), sy = static_cast<double>(size.y);
    const double x0 = 5410000 + uniform(r) * 780000, y0 = zone * 1e6 + 342000 + uniform(r) * 316000;
    // From 0.2 to 2.7 sheets along each axis, so a ring may lie within one sheet or reach over
    // several frame lines.
    const double across = 0.2 + 2.5 * uniform(r);
    std::vector<double> v;
    const std::size_t n = 3 + r.below(8);
    for (std::size_t i = 0; i < n; ++i) {
        // Two vertices must exist already, as the choice below may reach back to vertex i - 2.
        if (i >= 2 && r.chance(15)) {  // back to a vertex before, or halfway back along the last edge
            // Either any earlier vertex or the one before the last. Picking the last vertex itself
            // repeats it, an edge of no length. With i = 3 the second choice is vertex 1, so the
            // new edge runs back along the edge from 1 to 2, wholly or, halfway, to its middle.
            const std::size_t k = r.chance(50) ? 2 * r.below(i) : 2 * (i - 2);
            const bool halfway = r.chance(50);
            // The last vertex is read by its fixed place, 2i - 2 and 2i - 1, not from the end of
            // the vector, because pushing X moves the end before Y is worked out.
            v.push_back(halfway ? (v[k] + v[2 * i - 2]) / 2 : v[k]);
            v.push_back(halfway ? (v[k + 1] + v[2 * i - 1]) / 2 : v[k + 1]);
            continue;
        }
        double x = std::round((x0 + across * sx * uniform(r)) * 1024) / 1024;
        double y = std::round((y0 + across * sy * uniform(r)) * 1024) / 1024;
        if (r.chance(50)) x = nearLine(r, x, sheets::kRowOrigin, sx);
        if (r.chance(50)) y = nearLine(r, y, zone * 1e6 + sheets::kWestOffset, sy);
        v.push_back(x);
        v.push_back(y);
    }
    // Closed without any check of shape: crossings, overlaps and rings of no area are wanted here.
    v.push_back(v[0]);
    v.push_back(v[1]);
    return v;
}

TEST(CoverAgainstTheExactModel, SeededTanglesAtEveryScale) {
    SeededRandom r{1033};
    long mismatches = 0;
    // Counts rings drawn, unlike the test above, so those skipped below are not replaced.
    for (long i = 0; i < testing_support::scaledCount(3000) && mismatches < 10; ++i) {
        const int zone = 5 + static_cast<int>(r.below(4));
        const int denominator = kDenominators[r.below(5)];
        const std::vector<double> ring = seededTangle(r, zone, denominator);
        if (!sheets::isRing(ring.data(), ring.size() / 2) || !inOneZone(ring)) continue;
        // coverOfRing clips rings that do not cross themselves, which a tangle may well do, so
        // only the model by winding can serve here.
        const std::string expected = reference::coverOfAnyRing(ring, denominator);
        const std::string got = programCover(ring, denominator);
        if (got != expected) {
            ++mismatches;
            std::string text;
            for (const double d : ring) {
                char t[40];
                std::snprintf(t, sizeof t, " %.17g", d);
                text += t;
            }
            ADD_FAILURE() << "cover --scale " << denominator << ":" << text << "\n  program " << got << "\n  model   "
                          << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(CoverAgainstTheExactModel, SeededLinesNameTheSheetsTheyCross) {
    SeededRandom r{33};
    for (long i = 0; i < testing_support::scaledCount(1000); ++i) {
        const int zone = 5 + static_cast<int>(r.below(4));
        const int denominator = kDenominators[r.below(5)];
        std::vector<double> line = seededRing(r, zone, denominator);
        if (line.empty() || !inOneZone(line)) continue;
        // Takes off the closing vertex and up to all but one of the rest. A triangle has 4
        // vertices in 8 numbers; below(3) gives 0 to 2, so 2, 4 or 6 numbers go and 3, 2 or 1
        // vertices remain.
        line.resize(line.size() - 2 * (1 + r.below(line.size() / 2 - 1)));  // open, of one vertex or more
        ASSERT_EQ(programCover(line, denominator), reference::coverOfLine(line, denominator)) << i;
    }
}

// The records: a ring, a line, the segment's and the line's errors, --echo.
TEST(CoverRecords, AnswerEachRecordOnOneLine) {
    struct Case {
        const char* line;
        bool echo;
        const char* answer;
    };
    // The expected texts hold for 1:2000, the scale given to the answerer below. A line out and
    // back names its sheets once. Three fields are reported as missing ones but five as an odd
    // number, since four already make a segment. In the last record the Y of 6,435,000 and
    // 5,435,000 fall in zones 6 and 5.
    const Case cases[] = {
        {"5816000 6434400 5817000 6434400 5817000 6436000 5816000 6436000 5816000 6434400", false, "6.179.12.20"},
        {"5816500 6435000 5817500 6435000", false, "6.179.12.15 6.179.12.20"},
        {"5816500 6435000 5817500 6435000 5816500 6435000", false, "6.179.12.15 6.179.12.20"},
        // A bow tie in one sheet: the ring winds round its two halves opposite ways, and each has area.
        {"5816200 6434600 5816800 6435800 5816800 6434600 5816200 6435800 5816200 6434600", false, "6.179.12.20"},
        {"5816500 6435000 5816500 6435000", true, "5816500 6435000 5816500 6435000 6.179.12.20"},
        {"5816500 6435000 5816500", false, "ERROR Missing fields: 3 fields, 4 expected (xA yA xB yB)"},
        {"5816500 6435000 5816500 6435000 5816500", false,
         "ERROR Odd number of fields: 5 fields, pairs expected (x1 y1 x2 y2 ...)"},
        {"5816500 6435000", false, "ERROR Missing fields: 2 fields, 4 expected (xA yA xB yB)"},
        {"5816500 6435000 6435000 5816500", false,
         "ERROR Point B outside the sheet index (X and Y swapped? X is the northing)"},
        {"5816500 6435000 5816500 5435000 5816000 6435000", false, "ERROR Vertices 0 and 1 in different zones (6 and 5)"},
    };
    for (const Case& c : cases) {
        records::RecordFormat format;
        format.echo = c.echo;
        // A new buffer for each record, so the comparison sees that record's answer alone, the
        // echoed fields included where echo is on.
        records::TextBuffer out;
        sheets_tool::CoverAnswerer(format, sheets::Scale::s2000).answerLine(c.line, out);
        EXPECT_EQ(out.view(), c.answer) << c.line;
    }
}

}  // namespace
}  // namespace naroze
