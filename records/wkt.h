#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace naroze::records {

// The geometry types a WKT text may name; `other` is any further word (a curve,
// a collection, a surface), named by the text alone.
enum class WktBase { point, lineString, polygon, multiPoint, multiLineString, multiPolygon, other };

// A vertex as the programs take it: X the northing (the WKT's second ordinate),
// Y the easting (its first), each read by the number grammar, with the text of
// each ordinate as written.
struct WktVertex {
    double x = 0, y = 0;
    std::string_view eastingText, northingText;
};

// A geometry read from WKT: its parts, each a point, a line or a ring (a
// polygon's exterior ring then its interior rings, polygon by polygon), their
// vertices one after another. A ring is closed: one whose last vertex is not
// its first gets the first again.
struct WktGeometry {
    std::string type;  // upper case, with its dimensions: "LINESTRING", "POLYGON Z", "CIRCULARSTRING"
    WktBase base = WktBase::other;
    bool empty = false;                // the whole geometry, or one of its parts, is EMPTY
    std::vector<WktVertex> vertices;
    std::vector<std::size_t> partEnds;  // where each part's vertices end
    std::vector<std::size_t> polygonEnds;  // of a POLYGON or MULTIPOLYGON, where each polygon's parts end

    // Empty for the next record, its buffers kept.
    void clear() {
        type.clear();
        base = WktBase::other;
        empty = false;
        vertices.clear();
        partEnds.clear();
        polygonEnds.clear();
    }
};

// Reads `text` (without quotes) into `geometry`, reused from record to record;
// its views are of `text`. False with the reason in `error` (without "ERROR ")
// for a text that is not WKT, a number the grammar does not read or an overflow
// (both named by part and vertex, counted from 0), or a point of too few or too
// many ordinates. The type's word and its dimensions (Z, M, ZM, apart or joined
// to the word) are read in any case; a type of `other` stops there, and an
// EMPTY one has no parts. The ordinates past the easting and the northing are
// read and left out.
bool readWkt(std::string_view text, WktGeometry& geometry, std::string& error);

}  // namespace naroze::records
