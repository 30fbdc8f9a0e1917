/*
 * Carries out a parsed command and gives back its exit status. runSheets picks the function: the
 * frame and cover listings write their own lines through Listing, while the record commands build
 * an answerer and let records::runRecords drive it over the input. Outside the Emscripten build a
 * nonzero wktField sends a record command to runWktCommand instead. Usage errors found in runCover
 * return 2 before any output is made.
 */
#include "sheets_tool/sheets_run.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "records/fields.h"
#include "records/program_text.h"
#include "records/record_stream.h"
#include "sheets/exact_coordinate.h"
#include "sheets_tool/cover_records.h"
#include "sheets_tool/sheet_records.h"
#include "sheets_tool/wkt_records.h"

namespace naroze::sheets_tool {
namespace {

using records::RecordFormat;
using records::TextBuffer;

constexpr std::string_view kProgram = "naroze-sheets";
// 1,048,576 bytes. The size is tested after a complete line, so a block may run over by part of
// that line.
constexpr std::size_t kOutputBlock = std::size_t{1} << 20;

// The output of a listing, written in blocks; false once a write has failed.
class Listing {
public:
    explicit Listing(records::RecordSystem& system) : system_(system) {}

    TextBuffer& out() { return out_; }
    // Flushing happens here and in finish, so a block handed to the system ends with a whole line.
    void endLine() {
        out_.append(system_.lineEnd());
        if (out_.size() >= kOutputBlock) flush();
    }
    // The exit status so far, the output written.
    int finish(int status) {
        // The last block is still in the buffer at this point, and no destructor writes it: each
        // listing has to end with finish.
        flush();
        if (code_ == 0) return status;
        // A reader that closed the pipe early gets no error message; the system object decides the
        // status.
        if (code_ == EPIPE) return system_.readerGone();
        system_.writeError(std::string(kProgram) + ": cannot write the output: " + system_.describe(code_) +
                           std::string(system_.lineEnd()));
        return 1;
    }
    // Turns true only after a flush, so a loop that asks may have built up to a block of lines in
    // vain.
    bool failed() const { return code_ != 0; }

private:
    void flush() {
        // After the first failure no further write is tried, and code_ keeps that first error for
        // finish. The buffer is emptied all the same, so it does not grow while the caller goes
        // on.
        if (code_ == 0 && !out_.empty()) code_ = system_.writeOutput(out_.view().data(), out_.size());
        out_.clear();
    }

    records::RecordSystem& system_;
    TextBuffer out_;
    int code_ = 0;
};

// Leaves the line open; the caller closes it with endLine.
void appendFrameLine(TextBuffer& out, const sheets::Sheet& sheet, const RecordFormat& format) {
    const char delimiter = records::outputDelimiter(format);
    // The id is written straight into space reserved for the longest one, then commit takes the
    // length really used.
    out.commit(sheets::writeSheetId(sheet, out.room(sheets::kMaxIdLength)));
    out.append(delimiter);
    out.append("1:");
    records::appendDecimal(out, static_cast<std::uint64_t>(sheets::denominatorOf(sheet.scale)));
    const sheets::Frame frame = sheets::frameOf(sheet);
    // South, west, north, east is x y x y, the order in which runCover reads two corners.
    for (const std::int64_t corner : {frame.south, frame.west, frame.north, frame.east}) {
        out.append(delimiter);
        records::appendCoordinate(out, static_cast<double>(corner), format);
    }
}

}  // namespace

// A bad id does not stop the listing: its message takes the place of its line, so output lines
// still match the inputs one to one, and the status becomes 1.
int runFrame(const SheetOptions& options, records::RecordSystem& system) {
    Listing listing(system);
    int status = 0;
    std::string messages;
    for (const std::string& id : options.records.inputs) {
        const std::optional<sheets::Sheet> sheet = sheets::sheetFromId(records::trimmed(id));
        if (sheet) {
            appendFrameLine(listing.out(), *sheet, options.records.format);
        } else {
            const std::string message = invalidIdMessage(id);
            listing.out().append(message);
            // Collected rather than written at once, so that the error text follows the whole
            // listing.
            messages += std::string(kProgram) + ": " + message + std::string(system.lineEnd());
            status = 1;
        }
        listing.endLine();
    }
    status = listing.finish(status);
    if (!messages.empty()) system.writeError(messages);
    return status;
}

// Takes the first four inputs as x y x y without checking how many there are; the caller must
// supply them.
int runCover(const SheetOptions& options, records::RecordSystem& system) {
    double corner[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string& text = options.records.inputs[i];
        if (records::readNumberField(text, options.records.format.decimalComma, corner[i]) !=
            records::FieldFault::none) {
            records::writeUsageError(system, kProgram, "invalid number '" + text + "'");
            return 2;
        }
    }
    // Any two opposite corners, in either order.
    const double xS = std::min(corner[0], corner[2]), xN = std::max(corner[0], corner[2]);
    const double yW = std::min(corner[1], corner[3]), yE = std::max(corner[1], corner[3]);
    // Written as a negation so that a NaN, for which every comparison is false, would be refused
    // as well.
    if (!(xS < xN && yW < yE)) {
        records::writeUsageError(system, kProgram, "an empty rectangle: its corners must differ in x and in y");
        return 2;
    }
    // The rectangle may end on the index's north or east edge.
    const std::optional<int> zone = sheets::zoneOf(xS, yW);
    if (!zone || xN > static_cast<double>(sheets::kNorthEdge) ||
        yE > static_cast<double>(sheets::eastEdgeOf(*zone))) {
        // The hint belongs to the corner that lies outside, the south-west one first. When both
        // corners have a zone but the rectangle spans two, there is no such corner and the hint
        // stays empty.
        const std::string_view hint = !zone ? sheets::outsideHint(xS, yW)
                                            : sheets::zoneOf(xN, yE) ? std::string_view() : sheets::outsideHint(xN, yE);
        records::writeUsageError(system, kProgram,
                                 "the rectangle must lie within one zone of the sheet index" + std::string(hint));
        return 2;
    }
    // The sheets that share more than a line with the rectangle.
    const sheets::SheetSize size = sheets::sizeOf(options.scale);
    using sheets::exactCoordinate, sheets::exactMetres;
    const std::int64_t south = exactMetres(sheets::kRowOrigin), west = exactMetres(sheets::westEdgeOf(*zone));
    // Whole-number arithmetic, so a corner exactly on a sheet border is not moved across it by
    // rounding.
    const std::int64_t firstRow = (exactCoordinate(xS) - south) / exactMetres(size.x);
    // The 1 taken off keeps out a sheet that the rectangle merely touches. With a sheet height of
    // 100 units and a rectangle from 0 to 200 above the origin, the last row is 199 / 100 = 1,
    // giving rows 0 and 1; without it, row 2 would be listed too.
    const std::int64_t lastRow = (exactCoordinate(xN) - south - 1) / exactMetres(size.x);
    const std::int64_t firstColumn = (exactCoordinate(yW) - west) / exactMetres(size.y);
    const std::int64_t lastColumn = (exactCoordinate(yE) - west - 1) / exactMetres(size.y);
    Listing listing(system);
    // Rows run from north to south, each from west to east. A failed write is noticed between rows
    // and ends the listing early.
    for (std::int64_t row = lastRow; row >= firstRow && !listing.failed(); --row) {
        for (std::int64_t column = firstColumn; column <= lastColumn; ++column) {
            appendFrameLine(listing.out(), {*zone, options.scale, row, column}, options.records.format);
            listing.endLine();
        }
    }
    return listing.finish(0);
}

int runRecordCommand(const SheetOptions& options, records::RecordSystem& system) {
#if !defined(__EMSCRIPTEN__)  // the page is built for size, and takes no --wkt
    // Field numbers count from 1, so 0 is free to mean that no geometry column was given.
    if (options.wktField != 0) return runWktCommand(options, system);
#endif
    const RecordFormat& format = options.records.format;
    switch (options.command) {
    // The answerer keeps a reference to the format inside options, so options must live until
    // runRecords returns; the temporary itself lasts for the full call.
    case Command::find: return records::runRecords(options.records, kProgram, FindAnswerer(format, options.scale), system);
    case Command::crossScale:
        return records::runRecords(options.records, kProgram, CrossAnswerer(format, options.scale, options.vertexNumbers),
                                   system);
    case Command::crossSheet:
        return records::runRecords(options.records, kProgram, PieceAnswerer(format, options.sheet), system);
    // These have functions of their own and are not answered here: a direct call with one of them
    // ends in status 2.
    case Command::frame:
    case Command::cover:
    case Command::coverRecords: break;
    }
    return 2;
}

int runWktCommand(const SheetOptions& options, records::RecordSystem& system) {
    // The command is tested before options.pieces, which therefore has no effect on find or cover.
    const WktRows rows = options.command == Command::find           ? WktRows::sheet
                         : options.command == Command::coverRecords ? WktRows::sheets
                         : options.pieces                           ? WktRows::pieces
                                                                    : WktRows::crossings;
    return records::runRecords(
        options.records, kProgram,
        WktAnswerer(options.records.format, options.scale, options.wktField, rows, system.lineEnd(),
                    options.wkb ? GeometryForm::wkb : GeometryForm::wkt),
        system);
}

// Makes the same choice as runRecordCommand, since runSheets sends this command straight here;
// with a geometry column the rows become WktRows::sheets.
int runCoverRecords(const SheetOptions& options, records::RecordSystem& system) {
#if !defined(__EMSCRIPTEN__)
    if (options.wktField != 0) return runWktCommand(options, system);
#endif
    return records::runRecords(options.records, kProgram, CoverAnswerer(options.records.format, options.scale), system);
}

int runSheets(const SheetOptions& options, records::RecordSystem& system) {
    switch (options.command) {
    case Command::frame: return runFrame(options, system);
    case Command::cover: return runCover(options, system);
    case Command::coverRecords: return runCoverRecords(options, system);
    // Takes find and both forms of cross.
    default: return runRecordCommand(options, system);
    }
}

}  // namespace naroze::sheets_tool
