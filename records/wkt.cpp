/*
 * Parses WKT by descending through its grammar with one cursor in the text. Reader takes the
 * type's word and dimensions, which fix how many ordinates a vertex may have, then picks the form
 * for that type: list handles parentheses and commas, and line, polygon and multiPoint handle the
 * items. Vertices go into one shared run, and the ends of parts and polygons are recorded as each
 * is finished. A word read ahead but not wanted is given back, and the first failure sets the
 * reason and ends the parse.
 */
#include "records/wkt.h"

#include <array>
#include <utility>

#include "records/fields.h"

namespace naroze::records {
namespace {

constexpr std::array<std::pair<std::string_view, WktBase>, 6> kTypes = {{
    {"POINT", WktBase::point},
    {"LINESTRING", WktBase::lineString},
    {"POLYGON", WktBase::polygon},
    {"MULTIPOINT", WktBase::multiPoint},
    {"MULTILINESTRING", WktBase::multiLineString},
    {"MULTIPOLYGON", WktBase::multiPolygon},
}};

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

WktBase baseOf(std::string_view word) {
    for (const auto& [name, base] : kTypes) {
        if (word == name) return base;
    }
    return WktBase::other;
}

// The vertices' texts are views into text_, so the caller's characters must outlive the use of
// those texts.
class Reader {
public:
    Reader(std::string_view text, WktGeometry& geometry, std::string& error)
        : text_(text), g_(geometry), error_(error) {}

    bool read() {
        std::string word = takeWord();
        if (word.empty()) {
            // Hexadecimal WKB opens with its byte order, 00 or 01, so it yields no word and lands
            // here.
            const bool hexadecimal = !text_.empty() && text_.find_first_not_of("0123456789abcdefABCDEF") == text_.npos;
            return fail(hexadecimal ? "not WKT: a geometry type expected (hexadecimal WKB? --wkb N reads it)"
                                    : "not WKT: a geometry type expected");
        }
        // A dimension joined to a known type's word: LINESTRINGZ, PointZM.
        std::string dimensions;
        for (const std::string_view suffix : {"ZM", "Z", "M"}) {
            // What is left must be a known type: POINTZM becomes POINT with ZM, while
            // CIRCULARSTRINGZ stays whole and ends up as other.
            if (dimensions.empty() && word.size() > suffix.size() && word.ends_with(suffix) &&
                baseOf(std::string_view(word).substr(0, word.size() - suffix.size())) != WktBase::other) {
                dimensions = suffix;
                word.resize(word.size() - suffix.size());
            }
        }
        g_.base = baseOf(word);
        const std::size_t afterWord = at_;
        if (dimensions.empty()) {
            const std::string next = takeWord();
            if (next == "Z" || next == "M" || next == "ZM") {
                dimensions = next;
            } else {
                // The word was not a dimension, perhaps EMPTY, so it is given back for emptyNext
                // to read.
                at_ = afterWord;
            }
        }
        g_.type = dimensions.empty() ? word : word + " " + dimensions;
        if (g_.base == WktBase::other) return true;
        // The tag's length is the number of extra ordinates: 3 in all for Z or M, 4 for ZM.
        least_ = most_ = 2 + dimensions.size();
        if (dimensions.empty()) most_ = 4;  // an older writer's untagged Z and M
        if (emptyNext()) return end();
        switch (g_.base) {
        case WktBase::point:
            if (!open() || !vertex()) return false;
            endPart();
            if (!close()) return false;
            break;
        case WktBase::lineString:
            if (!line(false)) return false;
            break;
        case WktBase::polygon:
            if (!polygon()) return false;
            break;
        case WktBase::multiPoint:
            // An EMPTY item sets the flag and adds no part, so MULTIPOINT(EMPTY, 1 2) has one
            // part.
            if (!list([this] { return emptyNext() || multiPoint(); })) return false;
            break;
        case WktBase::multiLineString:
            if (!list([this] { return emptyNext() || line(false); })) return false;
            break;
        case WktBase::multiPolygon:
            if (!list([this] { return emptyNext() || polygon(); })) return false;
            break;
        case WktBase::other: break;
        }
        return end();
    }

private:
    void skipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' || text_[at_] == '\n')) {
            ++at_;
        }
    }
    std::string takeWord() {
        skipBlanks();
        std::string word;
        while (at_ < text_.size() && isLetter(text_[at_])) word += upper(text_[at_++]);
        return word;
    }
    bool fail(std::string_view why) {
        error_ = why;
        return false;
    }
    bool expected(std::string_view what) {
        skipBlanks();
        error_ = "invalid WKT: ";
        error_ += what;
        // For POINT 1 2 the missing parenthesis is noticed at index 6 and reported as character 7.
        error_ += at_ < text_.size() ? " expected at character " + std::to_string(at_ + 1) : " expected at its end";
        return false;
    }
    bool take(char c) {
        skipBlanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool open() { return take('(') || expected("'('"); }
    bool close() { return take(')') || expected("')' or ','"); }
    bool end() {
        skipBlanks();
        return at_ == text_.size() || expected("nothing more");
    }
    // An EMPTY part or geometry, noted as such.
    bool emptyNext() {
        const std::size_t before = at_;
        if (takeWord() == "EMPTY") {
            g_.empty = true;
            return true;
        }
        // Anything else is left in place for the parser tried next.
        at_ = before;
        return false;
    }
    // Items separated by commas within parentheses.
    template <typename Item>
    bool list(Item item) {
        // At least one item is needed, so empty parentheses fail within item; a geometry without
        // content has to be written EMPTY.
        if (!open()) return false;
        do {
            if (!item()) return false;
        } while (take(','));
        return close();
    }

    std::string where() const {
        return " at part " + std::to_string(g_.partEnds.size()) + ", vertex " +
               std::to_string(g_.vertices.size() - partStart());
    }
    std::size_t partStart() const { return g_.partEnds.empty() ? 0 : g_.partEnds.back(); }
    void endPart() { g_.partEnds.push_back(g_.vertices.size()); }

    bool vertex() {
        skipBlanks();
        double values[4];
        std::string_view texts[2];
        std::size_t count = 0;
        for (;;) {
            skipBlanks();
            const std::size_t start = at_;
            while (at_ < text_.size() && text_[at_] != ' ' && text_[at_] != '\t' && text_[at_] != '\r' &&
                   text_[at_] != '\n' && text_[at_] != ',' && text_[at_] != '(' && text_[at_] != ')') {
                ++at_;
            }
            // A comma, a parenthesis or the end of the text gives an empty token, which ends the
            // vertex and stays unread for the caller.
            if (at_ == start) break;
            const std::string_view token = text_.substr(start, at_ - start);
            double value = 0;
            const FieldFault fault = readNumberField(token, false, value);
            if (fault == FieldFault::overflow) return fail("EOverflow: Floating point overflow" + where());
            if (fault != FieldFault::none) return fail("EInOutError: Invalid numeric input" + where());
            // Ordinates past the fourth are still read and counted, without being stored, so that
            // the message below can give their number.
            if (count < 4) values[count] = value;
            if (count < 2) texts[count] = token;
            ++count;
        }
        if (count == 0) return expected("a number");
        if (count < least_ || count > most_) {
            return fail("invalid WKT: " + std::to_string(count) + " ordinates" + where() + ", " + g_.type + " takes " +
                        std::to_string(least_) + (most_ != least_ ? " to " + std::to_string(most_) : std::string()));
        }
        // least_ is 2 or more, so both values and both texts are set here. The text has the
        // easting first and x is the northing, hence the swap.
        g_.vertices.push_back({values[1], values[0], texts[0], texts[1]});
        return true;
    }
    bool line(bool ring) {
        if (!open()) return false;
        do {
            if (!vertex()) return false;
        } while (take(','));
        if (!close()) return false;
        // The loop has read at least one vertex, so this index exists; endPart has not run yet, so
        // partStart still gives this part's beginning.
        const WktVertex first = g_.vertices[partStart()];
        if (ring && (g_.vertices.back().x != first.x || g_.vertices.back().y != first.y)) g_.vertices.push_back(first);
        endPart();
        return true;
    }
    bool polygon() {
        if (!list([this] { return emptyNext() || line(true); })) return false;
        g_.polygonEnds.push_back(g_.partEnds.size());
        return true;
    }
    bool multiPoint() {
        // Each point in parentheses, as the standard writes it, or bare, as some writers do.
        const bool parenthesized = take('(');
        if (!vertex()) return false;
        endPart();
        // A bare point leaves the closing parenthesis it meets to list, which ends the whole
        // geometry with it.
        return !parenthesized || close();
    }

    std::string_view text_;
    WktGeometry& g_;
    std::string& error_;
    std::size_t at_ = 0;
    std::size_t least_ = 2, most_ = 4;
};

}  // namespace

// Clearing first matters because Reader only appends, and partStart counts from the ends already
// there. After false, vertices read before the fault may remain.
bool readWkt(std::string_view text, WktGeometry& geometry, std::string& error) {
    geometry.clear();
    return Reader(text, geometry, error).read();
}

}  // namespace naroze::records
