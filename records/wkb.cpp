/*
 * Decodes hexadecimal WKB into a WktGeometry, and writes the pieces of such WKB as digits. For
 * reading, readWkb turns the whole text into bytes, then a Reader walks them with one cursor: a
 * header sets the byte order, the type fixes how many ordinates a vertex has, and points, lines
 * and rings append their vertices and then record where the part ends. The first failure puts its
 * reason in the error string and false is passed up. The writing functions share no state with the
 * reader and append to a TextBuffer.
 */
#include "records/wkb.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <vector>

namespace naroze::records {
namespace {

constexpr std::array<std::string_view, 18> kTypeNames = {
    "",           "POINT",           "LINESTRING",   "POLYGON",    "MULTIPOINT",   "MULTILINESTRING",
    "MULTIPOLYGON", "GEOMETRYCOLLECTION", "CIRCULARSTRING", "COMPOUNDCURVE", "CURVEPOLYGON", "MULTICURVE",
    "MULTISURFACE", "CURVE",         "SURFACE",      "POLYHEDRALSURFACE", "TIN",      "TRIANGLE",
};

// The flags sit in the top three bits, clear of the plain type codes, so header can mask them off
// before it splits the rest.
constexpr std::uint32_t kZFlag = 0x80000000u, kMFlag = 0x40000000u, kSridFlag = 0x20000000u;

// Each byte's value as a hexadecimal digit, 16 for any other.
constexpr std::array<unsigned char, 256> kDigitValues = [] {
    std::array<unsigned char, 256> values{};
    // Sixteen is a bit that no digit value from 0 to 15 uses, so looked-up values can be joined
    // with OR and one bad character still shows.
    for (unsigned char& v : values) v = 16;
    for (std::size_t c = 0; c < 10; ++c) values['0' + c] = static_cast<unsigned char>(c);
    for (std::size_t c = 0; c < 6; ++c) {
        values['a' + c] = static_cast<unsigned char>(10 + c);
        values['A' + c] = static_cast<unsigned char>(10 + c);
    }
    return values;
}();

unsigned digitValue(char c) { return kDigitValues[static_cast<unsigned char>(c)]; }

// Each byte's two upper-case digits.
constexpr std::array<char, 512> kBytePairs = [] {
    std::array<char, 512> pairs{};
    constexpr char digits[] = "0123456789ABCDEF";
    for (std::size_t b = 0; b < 256; ++b) {
        pairs[2 * b] = digits[b >> 4];
        pairs[2 * b + 1] = digits[b & 15];
    }
    return pairs;
}();

struct Type {
    std::uint32_t base = 0;  // 1 to 17
    bool z = false, m = false, srid = false;
};

// Keeps at_ no greater than bytes_.size(). word and number do not check for room themselves, so
// has or count must have succeeded for their bytes first.
class Reader {
public:
    Reader(const std::vector<unsigned char>& bytes, WktGeometry& geometry, std::string& error)
        : bytes_(bytes), g_(geometry), error_(error) {}

    bool read() {
        Type type;
        if (!header(type)) return false;
        g_.base = baseOf(type.base);
        g_.type = kTypeNames[type.base];
        if (type.z || type.m) g_.type += std::string(" ") + (type.z ? "Z" : "") + (type.m ? "M" : "");
        // For a type without a WktBase of its own only the header is checked; the bytes after it
        // stay unread and no parts are recorded.
        if (g_.base == WktBase::other) return true;
        ordinates_ = 2 + (type.z ? 1 : 0) + (type.m ? 1 : 0);
        if (!geometry(type.base)) return false;
        if (at_ != bytes_.size()) {
            return fail("invalid WKB: " + std::to_string(bytes_.size() - at_) + " bytes after its geometry");
        }
        return true;
    }

private:
    static WktBase baseOf(std::uint32_t base) {
        switch (base) {
        case 1: return WktBase::point;
        case 2: return WktBase::lineString;
        case 3: return WktBase::polygon;
        case 4: return WktBase::multiPoint;
        case 5: return WktBase::multiLineString;
        case 6: return WktBase::multiPolygon;
        default: return WktBase::other;
        }
    }
    bool fail(std::string why) {
        error_ = std::move(why);
        return false;
    }
    bool cutShort() { return fail("invalid WKB: it ends within its geometry, at byte " + std::to_string(bytes_.size())); }
    bool has(std::size_t n) const { return bytes_.size() - at_ >= n; }

    std::uint32_t word() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t b = bytes_[at_ + static_cast<std::size_t>(i)];
            // The bytes 01 00 00 00 give 1 when little_ is set and 0x01000000 when it is not,
            // whatever the machine's own order.
            v |= little_ ? b << (8 * i) : b << (8 * (3 - i));
        }
        at_ += 4;
        return v;
    }
    double number() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) {
            const std::uint64_t b = bytes_[at_ + static_cast<std::size_t>(i)];
            v |= little_ ? b << (8 * i) : b << (8 * (7 - i));
        }
        at_ += 8;
        return std::bit_cast<double>(v);
    }
    bool count(std::uint32_t& n, std::size_t itemBytes) {
        if (!has(4)) return cutShort();
        n = word();
        // Dividing the bytes left avoids an overflow in n * itemBytes and stops a huge count
        // before a loop starts on it. With 40 bytes left and 16 to a vertex, 2 vertices pass and 3
        // do not.
        if (n > (bytes_.size() - at_) / itemBytes) return cutShort();
        return true;
    }

    bool header(Type& type) {
        if (!has(5)) return cutShort();
        const unsigned char order = bytes_[at_];
        if (order > 1) {
            return fail("invalid WKB: byte order " + std::to_string(order) + " at byte " + std::to_string(at_) +
                        " (0 or 1)");
        }
        // Must be set before word reads the type, which is already in this order. A member of a
        // multi-geometry has its own header and may change it.
        little_ = order == 1;
        ++at_;
        const std::uint32_t code = word();
        std::uint32_t plain = code & ~(kZFlag | kMFlag | kSridFlag);
        // 1003 splits into thousands 1 and plain 3, a POLYGON with Z; 2003 has M and 3003 has
        // both. 0x80000003 leaves plain 3 without thousands and takes its Z from the flag.
        const std::uint32_t thousands = plain / 1000;
        plain %= 1000;
        // Code 0 names no type, and a code may give its dimensions by thousands or by the Z and M
        // flags, not both.
        if (plain == 0 || plain >= kTypeNames.size() || thousands > 3 ||
            (thousands != 0 && (code & (kZFlag | kMFlag)) != 0)) {
            return fail("invalid WKB: geometry type " + std::to_string(code));
        }
        type.base = plain;
        type.z = (code & kZFlag) != 0 || thousands == 1 || thousands == 3;
        type.m = (code & kMFlag) != 0 || thousands == 2 || thousands == 3;
        type.srid = (code & kSridFlag) != 0;
        if (type.srid) {
            if (!has(4)) return cutShort();
            at_ += 4;
        }
        return true;
    }

    std::string where() const {
        return " at part " + std::to_string(g_.partEnds.size()) + ", vertex " +
               std::to_string(g_.vertices.size() - partStart());
    }
    std::size_t partStart() const { return g_.partEnds.empty() ? 0 : g_.partEnds.back(); }
    void endPart() { g_.partEnds.push_back(g_.vertices.size()); }

    // One vertex; false for an ordinate that is not finite, unless `emptyPoint`
    // and the easting and northing are both NaN: then `empty`.
    bool vertex(bool emptyPoint, bool& empty) {
        double values[4] = {};
        for (int i = 0; i < ordinates_; ++i) values[i] = number();
        // Tested before the finite check, which would refuse the NaNs. One NaN alone, or NaNs in a
        // line, still fail below.
        if (emptyPoint && std::isnan(values[0]) && std::isnan(values[1])) {
            empty = true;
            return true;
        }
        for (int i = 0; i < ordinates_; ++i) {
            if (!std::isfinite(values[i])) return fail("invalid WKB: an ordinate that is not a finite number" + where());
        }
        // The easting comes first in the bytes, while x is the northing, hence the swap. Z and M
        // are dropped here, though they had to be finite.
        g_.vertices.push_back({values[1], values[0], {}, {}});
        return true;
    }
    bool point() {
        if (!has(8 * static_cast<std::size_t>(ordinates_))) return cutShort();
        bool empty = false;
        if (!vertex(true, empty)) return false;
        if (empty) {
            g_.empty = true;
        } else {
            endPart();
        }
        return true;
    }
    bool line(bool ring) {
        std::uint32_t n = 0;
        if (!count(n, 8 * static_cast<std::size_t>(ordinates_))) return false;
        if (n == 0) {
            g_.empty = true;
            return true;
        }
        bool empty = false;
        for (std::uint32_t k = 0; k < n; ++k) {
            if (!vertex(false, empty)) return false;
        }
        const WktVertex first = g_.vertices[partStart()];
        // The comparison is exact: a ring of 0 0, 1 0, 1 1 gets 0 0 as a fourth vertex. This must
        // come before endPart, or the added vertex would fall in the next part.
        if (ring && (g_.vertices.back().x != first.x || g_.vertices.back().y != first.y)) g_.vertices.push_back(first);
        endPart();
        return true;
    }
    bool polygon() {
        std::uint32_t n = 0;
        if (!count(n, 4)) return false;
        if (n == 0) g_.empty = true;
        for (std::uint32_t r = 0; r < n; ++r) {
            if (!line(true)) return false;
        }
        // Counts parts, not vertices: a polygon with one hole followed by one without gives 2,
        // then 3.
        g_.polygonEnds.push_back(g_.partEnds.size());
        return true;
    }
    bool body(std::uint32_t base) {
        if (base == 1) return point();
        if (base == 2) return line(false);
        return polygon();
    }
    bool geometry(std::uint32_t base) {
        if (base <= 3) return body(base);
        std::uint32_t n = 0;
        if (!count(n, 5)) return false;
        if (n == 0) g_.empty = true;
        const int ordinates = ordinates_;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::size_t start = at_;
            Type member;
            if (!header(member)) return false;
            // Codes 4, 5 and 6 take members of 1, 2 and 3; read has already returned for larger
            // codes.
            if (member.base != base - 3) {
                return fail("invalid WKB: a " + std::string(kTypeNames[member.base]) + " in a " +
                            std::string(kTypeNames[base]) + " at byte " + std::to_string(start));
            }
            ordinates_ = 2 + (member.z ? 1 : 0) + (member.m ? 1 : 0);
            if (!body(member.base)) return false;
            ordinates_ = ordinates;
        }
        return true;
    }

    const std::vector<unsigned char>& bytes_;
    WktGeometry& g_;
    std::string& error_;
    std::size_t at_ = 0;
    bool little_ = true;
    int ordinates_ = 2;
};

void appendByte(TextBuffer& out, unsigned v) {
    const std::size_t b = v & 0xFFu;
    char* p = out.room(2);
    p[0] = kBytePairs[2 * b];
    p[1] = kBytePairs[2 * b + 1];
    out.commit(2);
}

void appendNumber(TextBuffer& out, double value) {
    const std::uint64_t v = std::bit_cast<std::uint64_t>(value);
    // Room for all 16 digits is asked for once, so the loop writes without checks. The low byte
    // goes first: 1.0 comes out as 000000000000F03F.
    char* p = out.room(16);
    for (std::size_t i = 0; i < 8; ++i) {
        const std::size_t b = static_cast<std::size_t>(v >> (8 * i)) & 0xFFu;
        p[2 * i] = kBytePairs[2 * b];
        p[2 * i + 1] = kBytePairs[2 * b + 1];
    }
    out.commit(16);
}

}  // namespace

// Bad digits leave the geometry cleared, but a failure inside Reader can leave what was read up to
// it, so the geometry is meaningful only after true.
bool readWkb(std::string_view hex, WktGeometry& geometry, std::string& error) {
    geometry.clear();
    // Kept from call to call on each thread to reuse its storage; the Reader refers to it only
    // until this call returns.
    thread_local std::vector<unsigned char> bytes;
    bytes.resize(hex.size() / 2);
    unsigned faults = 0;  // 16 or more where a digit is not one
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned high = digitValue(hex[2 * i]), low = digitValue(hex[2 * i + 1]);
        faults |= high | low;
        bytes[i] = static_cast<unsigned char>((high << 4) | (low & 15u));
    }
    // The digit left over belongs to no byte, yet a bad character there is reported ahead of the
    // odd length.
    if (hex.size() % 2 != 0) faults |= digitValue(hex.back());
    if (faults >= 16) {
        std::size_t i = 0;
        while (digitValue(hex[i]) < 16) ++i;
        error = "invalid WKB: '" + std::string(1, hex[i]) + "' at character " + std::to_string(i + 1) +
                " is not a hexadecimal digit";
        // A geometry's type word where its byte order should be: the text is WKT.
        if (i == 0 && ((hex[0] >= 'A' && hex[0] <= 'Z') || (hex[0] >= 'a' && hex[0] <= 'z'))) {
            error += " (WKT? --wkt N reads it)";
        }
        return false;
    }
    if (hex.size() % 2 != 0) {
        error = "invalid WKB: an odd number of hexadecimal digits (" + std::to_string(hex.size()) + ")";
        return false;
    }
    return Reader(bytes, geometry, error).read();
}

void appendWkbWord(TextBuffer& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) appendByte(out, (value >> (8 * i)) & 0xFFu);
}

void appendWkbStart(TextBuffer& out, std::uint32_t type) {
    // The leading 1 says little-endian, the order appendWkbWord and appendNumber write in; a
    // polygon starts 0103000000.
    appendByte(out, 1);
    appendWkbWord(out, type);
}

void appendWkbVertex(TextBuffer& out, double easting, double northing) {
    appendNumber(out, easting);
    appendNumber(out, northing);
}

}  // namespace naroze::records
