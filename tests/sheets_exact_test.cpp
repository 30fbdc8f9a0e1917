// naroze-sheets' answers to segments against the exact model of the index and
// the walk, on seeded segments of the kinds that decide: through nodes, along
// frame lines, ending on them, missing a node by a few units in the last place,
// of no length, and crossing where the dialogue's field meets a tie.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "read_in_pieces.h"
#include "reference/exact_model.h"
#include "records/columns.h"
#include "reference/sheets_model.h"
#include "seeded_random.h"
#include "sheets/sheet_index.h"
#include "sheets_tool/sheet_records.h"
#include "test_counts.h"

namespace naroze {
namespace {

using testing_support::SeededRandom;

// Under the sanitizers a twentieth: they look for faults of memory, which the
// classes of segments show in far fewer, and make each segment some ten times dearer.
#if defined(__SANITIZE_ADDRESS__)
#define NAROZE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NAROZE_SANITIZED 1
#endif
#endif
#if defined(NAROZE_SANITIZED)
const long kSegments = testing_support::scaledCount(50'000);
#else
const long kSegments = testing_support::scaledCount(1'000'000);
#endif

constexpr int kDenominators[] = {10000, 5000, 2000, 1000, 500};

struct Size {
    double x, y;
};

Size sizeAt(int denominator) {
    const reference::Step step = reference::stepOf(denominator);
    return {static_cast<double>(step.x), static_cast<double>(step.y)};
}

double uniform(SeededRandom& r) { return r.unit(); }

double nudged(double v, long ulps) {
    for (; ulps > 0; --ulps) v = std::nextafter(v, 1e300);
    for (; ulps < 0; ++ulps) v = std::nextafter(v, 0.0);
    return v;
}

// A frame line of the scale, 8 km and more inside the index's band.
double gridX(SeededRandom& r, Size s) { return 5410000 + s.x * static_cast<double>(r.below(780000 / s.x)); }
double gridY(SeededRandom& r, int zone, Size s) {
    return zone * 1e6 + 340000 + s.y * static_cast<double>(r.below(320000 / s.y));
}

// A small offset of few significant bits, so that sums with a grid line are exact.
double smallStep(SeededRandom& r, double most) {
    const double v = std::ldexp(static_cast<double>(r.below(1 << 12)), -12) * most;
    return r.chance(50) ? -v : v;
}

struct Segment {
    double xA, yA, xB, yB;
};

Segment generate(SeededRandom& r, int zone, Size s) {
    const double x0 = 5410000 + uniform(r) * 780000, y0 = zone * 1e6 + 340000 + uniform(r) * 320000;
    switch (r.below(8)) {
    case 0: {  // ordinary: 10 m to 10 km in any direction
        const double length = 10 * std::pow(1000.0, uniform(r)), angle = 6.283185307179586 * uniform(r);
        return {x0, y0, x0 + length * std::cos(angle), y0 + length * std::sin(angle)};
    }
    case 1: {  // through a node, whose point is then the node itself
        const double gx = gridX(r, s), gy = gridY(r, zone, s);
        const double p = smallStep(r, 3 * s.x), q = smallStep(r, 3 * s.y);
        const double before = static_cast<double>(1 + r.below(3)), after = static_cast<double>(1 + r.below(3));
        return {gx - before * p, gy - before * q, gx + after * p, gy + after * q};
    }
    case 2: {  // along a frame line, either way
        const double length = (r.chance(50) ? -1 : 1) * (1 + uniform(r) * 4 * s.y);
        if (r.chance(50)) {
            const double gx = gridX(r, s);
            return {gx, y0, gx, y0 + length};
        }
        const double gy = gridY(r, zone, s);
        return {x0, gy, x0 + length, gy};
    }
    case 3: {  // ending (or starting) on a frame line or a node
        const double gx = gridX(r, s), gy = gridY(r, zone, s);
        const double xOther = gx + smallStep(r, 3 * s.x), yOther = gy + smallStep(r, 3 * s.y);
        const double xEnd = r.chance(60) ? gx : xOther, yEnd = r.chance(60) ? gy : yOther;
        if (r.chance(50)) return {xOther, yOther, xEnd, r.chance(70) ? yEnd : gy + smallStep(r, s.y)};
        return {xEnd, yEnd, xOther, yOther};
    }
    case 4: {  // missing a node by a few units in the last place
        const double gx = gridX(r, s), gy = gridY(r, zone, s);
        const double p = smallStep(r, 3 * s.x), q = smallStep(r, 3 * s.y);
        Segment seg{gx - p, gy - q, gx + p, gy + q};
        const long ulps = static_cast<long>(r.below(7)) - 3;
        switch (r.below(4)) {
        case 0: seg.xA = nudged(seg.xA, ulps); break;
        case 1: seg.yA = nudged(seg.yA, ulps); break;
        case 2: seg.xB = nudged(seg.xB, ulps); break;
        default: seg.yB = nudged(seg.yB, ulps); break;
        }
        return seg;
    }
    case 5: {  // no length: on a node, a frame line, or anywhere
        const double x = r.chance(30) ? gridX(r, s) : x0, y = r.chance(30) ? gridY(r, zone, s) : y0;
        return {x, y, x, y};
    }
    case 6: {  // crossing a frame line where the other coordinate is a tie of the field
        const double tie = std::floor(y0) + static_cast<double>(2 * r.below(500) + 1) / 1000.0;
        const bool binaryTie = r.chance(50);
        const double y = binaryTie ? std::floor(y0) + static_cast<double>(2 * r.below(4) + 1) / 8 : tie;
        const double gx = gridX(r, s), p = smallStep(r, s.x), q = smallStep(r, s.y);
        if (r.chance(50)) return {gx - p, y - q, gx + p, y + q};
        const double gy = gridY(r, zone, s), xt = std::floor(x0) + static_cast<double>(2 * r.below(500) + 1) / 1000.0;
        return {xt - p, gy - q, xt + p, gy + q};
    }
    default: {  // short and steep, near a frame line
        const double gx = gridX(r, s);
        return {gx - uniform(r), y0, gx + uniform(r) * 3, y0 + smallStep(r, 1)};
    }
    }
}

// The text of a double that the number grammar reads; the model takes the value
// that the dialogue's reading gives, so the text need not be exact.
std::string token(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

double dialogueValue(const std::string& text) { return reference::numberValue(text).value; }

bool sameZoneInIndex(double xA, double yA, double xB, double yB) {
    const std::optional<int> a = sheets::zoneOf(xA, yA), b = sheets::zoneOf(xB, yB);
    return a && b && *a == *b;
}

// The segments in four shards of their own seeds, which CTest runs side by side.
constexpr int kShards = 4;
class SeededSegmentsAgainstTheExactModel : public testing::TestWithParam<int> {};

TEST_P(SeededSegmentsAgainstTheExactModel, CrossingsAndPieces) {
    SeededRandom r{20261217u + static_cast<unsigned>(GetParam())};
    const long segments = kSegments / kShards;
    long compared = 0, mismatches = 0;
    for (long i = 0; i < segments && mismatches < 10; ++i) {
        const int zone = 5 + static_cast<int>(r.below(4));
        const int denominator = kDenominators[r.below(5)];
        const Size s = sizeAt(denominator);
        const Segment g = generate(r, zone, s);
        const std::string line = token(g.xA) + " " + token(g.yA) + " " + token(g.xB) + " " + token(g.yB);
        const double xA = dialogueValue(token(g.xA)), yA = dialogueValue(token(g.yA));
        const double xB = dialogueValue(token(g.xB)), yB = dialogueValue(token(g.yB));
        if (!sameZoneInIndex(xA, yA, xB, yB)) continue;
        records::RecordFormat format;
        format.decimals = r.chance(80) ? 2 : static_cast<int>(r.below(18));
        const sheets::Scale scale = *sheets::scaleFrom(std::to_string(denominator));

        records::TextBuffer out;
        sheets_tool::CrossAnswerer(format, scale).answerLine(line, out);
        const std::string expected = reference::crossing(xA, yA, xB, yB, denominator, format.decimals);
        if (out.view() != expected) {
            ++mismatches;
            ADD_FAILURE() << "cross --scale " << denominator << " --decimals " << format.decimals << ": " << line
                          << "\n  program " << out.view() << "\n  model   " << expected;
        }

        // The sheet of A, of B, of the middle, or one beside the segment.
        double xP = xA, yP = yA;
        switch (r.below(4)) {
        case 0: break;
        case 1: xP = xB, yP = yB; break;
        case 2: xP = xA + (xB - xA) / 2, yP = yA + (yB - yA) / 2; break;
        default:
            xP = xA + (r.chance(50) ? s.x : -s.x) * static_cast<double>(r.below(2));
            yP = yA + (r.chance(50) ? s.y : -s.y) * static_cast<double>(r.below(2));
            break;
        }
        if (!sameZoneInIndex(xA, yA, xP, yP)) continue;
        const std::optional<sheets::Sheet> sheet = sheets::sheetFromId(reference::sheetIdAt(xP, yP, denominator));
        ASSERT_TRUE(sheet.has_value()) << reference::sheetIdAt(xP, yP, denominator);
        out.clear();
        sheets_tool::PieceAnswerer(format, *sheet).answerLine(line, out);
        const std::string piece = reference::pieceOnSheetAt(xA, yA, xB, yB, xP, yP, denominator, format.decimals);
        if (out.view() != piece) {
            ++mismatches;
            ADD_FAILURE() << "cross --sheet " << sheets::sheetId(*sheet) << " --decimals " << format.decimals << ": "
                          << line << "\n  program " << out.view() << "\n  model   " << piece;
        }
        ++compared;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(compared, segments * 9 / 10);  // the segments leave the index or their zone only rarely
}

INSTANTIATE_TEST_SUITE_P(Shard, SeededSegmentsAgainstTheExactModel, testing::Range(0, kShards));

// The next vertex of a line after (x, y), of the kinds that meet the frame lines
// at vertices often: the same vertex again, a vertex on a frame line or a node
// near it, one along the frame line it may be on, or anywhere up to 3 km away.
void nextVertex(SeededRandom& r, int zone, Size s, double& x, double& y) {
    switch (r.below(6)) {
    case 0: break;  // the same vertex again
    case 1:         // onto a frame line of X near it
        x = 5410000 + s.x * std::round((x + smallStep(r, 3 * s.x) - 5410000) / s.x);
        y += smallStep(r, 3 * s.y);
        break;
    case 2:  // onto a frame line of Y near it
        x += smallStep(r, 3 * s.x);
        y = zone * 1e6 + 340000 + s.y * std::round((y + smallStep(r, 3 * s.y) - zone * 1e6 - 340000) / s.y);
        break;
    case 3:  // onto a node near it
        x = 5410000 + s.x * std::round((x + smallStep(r, 2 * s.x) - 5410000) / s.x);
        y = zone * 1e6 + 340000 + s.y * std::round((y + smallStep(r, 2 * s.y) - zone * 1e6 - 340000) / s.y);
        break;
    case 4:  // along the frame line it may be on
        if (r.chance(50)) {
            y += smallStep(r, 3 * s.y);
        } else {
            x += smallStep(r, 3 * s.x);
        }
        break;
    default: {  // anywhere, up to 3 km away
        const double length = 3000 * uniform(r), angle = 6.283185307179586 * uniform(r);
        x += length * std::cos(angle);
        y += length * std::sin(angle);
        break;
    }
    }
}

// A line of 2 to 8 vertices that meets the frame lines at its vertices often:
// vertices on a frame line or a node, repeated vertices, rings whose first vertex
// lies on a frame line, and segments along a frame line.
std::vector<double> generateLine(SeededRandom& r, int zone, Size s) {
    const std::size_t n = 2 + r.below(7);
    double x = 5410000 + uniform(r) * 780000, y = zone * 1e6 + 340000 + uniform(r) * 320000;
    if (r.chance(50)) x = gridX(r, s);
    if (r.chance(30)) y = gridY(r, zone, s);
    std::vector<double> v = {x, y};
    for (std::size_t k = 1; k < n; ++k) {
        nextVertex(r, zone, s, x, y);
        v.push_back(x);
        v.push_back(y);
    }
    if (n >= 3 && r.chance(40)) {  // a ring
        v[2 * n - 2] = v[0];
        v[2 * n - 1] = v[1];
    }
    return v;
}

TEST(SheetsAgainstTheExactModel, SeededLinesAndRings) {
    SeededRandom r{20261218u};
    const long lines = kSegments / 20;
    long compared = 0, mismatches = 0;
    for (long i = 0; i < lines && mismatches < 10; ++i) {
        const int zone = 5 + static_cast<int>(r.below(4));
        const int denominator = kDenominators[r.below(5)];
        const std::vector<double> generated = generateLine(r, zone, sizeAt(denominator));
        std::string line;
        std::vector<double> v;
        bool inOneZone = true;
        for (std::size_t k = 0; k < generated.size(); ++k) {
            if (k != 0) line += ' ';
            line += token(generated[k]);
            v.push_back(dialogueValue(token(generated[k])));
            if (k % 2 == 1) inOneZone = inOneZone && sameZoneInIndex(v[0], v[1], v[k - 1], v[k]);
        }
        if (!inOneZone) continue;
        records::RecordFormat format;
        format.decimals = r.chance(80) ? 2 : static_cast<int>(r.below(18));
        records::TextBuffer out;
        sheets_tool::CrossAnswerer(format, *sheets::scaleFrom(std::to_string(denominator))).answerLine(line, out);
        const std::string expected = reference::crossingOfLine(v, denominator, format.decimals);
        if (out.view() != expected) {
            ++mismatches;
            ADD_FAILURE() << "cross --scale " << denominator << " --decimals " << format.decimals << ": " << line
                          << "\n  program " << out.view() << "\n  model   " << expected;
        }
        out.clear();
        sheets_tool::CrossAnswerer(format, *sheets::scaleFrom(std::to_string(denominator)), true).answerLine(line, out);
        const std::string numbered = reference::crossingOfLine(v, denominator, format.decimals, true);
        if (out.view() != numbered) {
            ++mismatches;
            ADD_FAILURE() << "cross --scale " << denominator << " --vertex-numbers --decimals " << format.decimals
                          << ": " << line << "\n  program " << out.view() << "\n  model   " << numbered;
        }
        ++compared;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(compared, lines * 9 / 10);
}

// The id of every point, at every scale, from the model's own reading of the regulation.
TEST(SheetsAgainstTheExactModel, SheetOfSeededPoints) {
    SeededRandom r{7};
    for (long i = 0; i < kSegments / 4; ++i) {
        const int zone = 5 + static_cast<int>(r.below(4));
        const int denominator = kDenominators[r.below(5)];
        const Size s = sizeAt(denominator);
        double x = 5400000 + uniform(r) * 799999.99, y = zone * 1e6 + 332000 + uniform(r) * 335999.99;
        if (r.chance(30)) x = nudged(gridX(r, s), static_cast<long>(r.below(3)) - 1);
        if (r.chance(30)) y = nudged(gridY(r, zone, s), static_cast<long>(r.below(3)) - 1);
        const std::optional<int> found = sheets::zoneOf(x, y);
        ASSERT_EQ(found, zone) << token(x) << " " << token(y);
        const sheets::Sheet sheet = sheets::sheetAt(x, y, zone, *sheets::scaleFrom(std::to_string(denominator)));
        ASSERT_EQ(sheets::sheetId(sheet), reference::sheetIdAt(x, y, denominator)) << token(x) << " " << token(y);
    }
}

// A line of thousands of vertices of nextVertex's kinds, kept within the zone,
// perhaps a ring whose first vertex lies on a node.
std::vector<double> generateLongLine(SeededRandom& r, int zone, Size s, std::size_t n) {
    double x = gridX(r, s), y = gridY(r, zone, s);
    std::vector<double> v = {x, y};
    for (std::size_t k = 1; k < n; ++k) {
        const double lastX = x, lastY = y;
        nextVertex(r, zone, s, x, y);
        if (!(5420000 < x && x < 6180000)) x = 2 * lastX - x;  // turned back
        if (!(zone * 1e6 + 345000 < y && y < zone * 1e6 + 655000)) y = 2 * lastY - y;
        v.push_back(x);
        v.push_back(y);
    }
    if (r.chance(50)) {
        v[2 * n - 2] = v[0];
        v[2 * n - 1] = v[1];
    }
    return v;
}

struct LongLineAnswer {
    records::LineKind kind;
    std::string text;
};

// The answer to a line, read a piece at a time in reads of `read` bytes where
// the program reads it so (not with chosen columns), else (or with no reads) whole.
LongLineAnswer crossLine(const std::string& line, const records::RecordFormat& format, int denominator,
                         bool numbered, std::size_t read) {
    records::TextBuffer out;
    out.append("before ");  // an answer after others in the buffer
    const sheets_tool::CrossAnswerer answerer(format, *sheets::scaleFrom(std::to_string(denominator)), numbered);
    const std::optional<records::LineKind> inPieces =
        read == 0 ? std::nullopt : testing_support::answerInPieces(answerer, line, read, out);
    const records::LineKind kind = inPieces ? *inPieces : answerer.answerLine(line, out);
    if (!out.view().starts_with("before ")) return {kind, "(the answers before it changed)"};
    return {kind, std::string(out.view().substr(7))};
}

// Lines of tens of pieces of the text, read a piece at a time as they arrive in
// reads of 1 to 20,000 bytes or given whole, in blank-separated
// fields (runs of blanks and tabs among them) or in delimited ones with a decimal
// comma: the exact model's walk; one of those with a fault or a field that is no
// number at the line's end: the whole line's reading and its failure, as when
// the line's fields are chosen as columns (1-), which reads the line whole.
TEST(SheetsAgainstTheExactModel, LongLinesAndRings) {
    SeededRandom r{20270102u};
    const long lines = std::max(2L, kSegments / 50'000);
    long mismatches = 0;
    for (long i = 0; i < lines && mismatches < 5; ++i) {
        const int zone = 5 + static_cast<int>(r.below(4));
        const int denominator = kDenominators[r.below(5)];
        const std::vector<double> generated =
            generateLongLine(r, zone, sizeAt(denominator), 3000 + static_cast<std::size_t>(r.below(8000)));
        records::RecordFormat format;
        format.decimals = r.chance(50) ? 2 : static_cast<int>(r.below(18));
        format.delimiter = r.chance(50) ? ';' : '\0';
        format.decimalComma = format.delimiter == ';';
        std::string line;
        std::vector<double> v;
        for (std::size_t k = 0; k < generated.size(); ++k) {
            std::string text = token(generated[k]);
            v.push_back(dialogueValue(text));
            if (format.decimalComma) std::replace(text.begin(), text.end(), '.', ',');
            if (k != 0) line += format.delimiter == ';' ? ";" : r.chance(5) ? " \t  " : " ";
            line += text;
        }
        const bool numbered = r.chance(50);
        // Bytes a read; none: the line given whole, as a record under the limit of a read.
        const std::size_t read = i % 3 == 0 ? 0 : 1 + static_cast<std::size_t>(i) * 7919 % 20000;
        const LongLineAnswer got = crossLine(line, format, denominator, numbered, read);
        std::string expected = reference::crossingOfLine(v, denominator, format.decimals, numbered);
        if (format.decimalComma) {  // the model's answer in the record's form: ids keep their dots
            for (std::size_t at = 0, field = 0; at <= expected.size(); ++at) {
                if (at == expected.size() || expected[at] == ' ') {
                    if (at != expected.size()) expected[at] = ';';
                    ++field;
                } else if (expected[at] == '.' && (numbered ? field % 4 : field % 3) != 0 &&
                           (!numbered || field % 4 != 1)) {
                    expected[at] = ',';
                }
            }
        }
        if (got.kind != records::LineKind::answer || got.text != expected) {
            ++mismatches;
            ADD_FAILURE() << "cross --scale " << denominator << (numbered ? " --vertex-numbers" : "")
                          << " --decimals " << format.decimals << ", a line of " << generated.size() / 2
                          << " vertices, " << line.size() << " bytes\n  program " << got.text.substr(0, 400)
                          << "\n  model   " << expected.substr(0, 400);
        }
        // The same line with a fault near its end, read whole as its chosen columns.
        const std::string sep = format.delimiter == ';' ? ";" : " ";
        const std::size_t middle = line.find(sep, line.size() / 2);
        const std::string faults[] = {
            line.substr(0, middle) + sep + line.substr(middle),                     // an empty field inside
            line.substr(0, middle) + std::string(20000, sep[0]) + line.substr(middle),  // a piece of them
            line + sep + "5816500",                                                 // an odd count
            line + sep + "5816500" + sep + "6435x00",                               // no number
            line + sep + "5816500" + sep + "1e400",                                 // too large
            line + sep + "1000" + sep + "6435000",                                  // outside the index
            line + sep + "5816500" + sep + std::to_string((zone - 4) % 4 * 1000000 + 5500000),  // another zone
            line + sep + sep + "5816500" + sep + "6435000",                         // an empty field
            line + ";;;",                                                           // the padding of a row
        };
        records::RecordFormat whole = format;
        whole.columns = *records::columnListFrom("1-");
        for (const std::string& faulty : faults) {
            const LongLineAnswer piecewise = crossLine(faulty, format, denominator, numbered, read);
            const LongLineAnswer readWhole = crossLine(faulty, whole, denominator, numbered, read);
            if (piecewise.kind != readWhole.kind || piecewise.text != readWhole.text) {
                ++mismatches;
                ADD_FAILURE() << "a line of " << generated.size() / 2 << " vertices ending "
                              << faulty.substr(faulty.size() - 40) << "\n  piece by piece "
                              << piecewise.text.substr(0, 200) << "\n  whole          "
                              << readWhole.text.substr(0, 200);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace naroze
