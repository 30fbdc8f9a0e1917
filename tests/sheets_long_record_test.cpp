#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>


#include "fake_batch_system.h"
#include "records/columns.h"
#include "records/record_stream.h"
#include "seeded_random.h"
#include "sheets/sheet_index.h"
#include "sheets_tool/sheet_records.h"
#include "test_counts.h"

namespace naroze::sheets_tool {
namespace {

using records::RecordOptions;
using testing_support::FakeBatchSystem;

// The fields of a survey-like line of `vertices` vertices in zone 6, steps of
// tens to hundreds of metres, two decimals.
std::vector<std::string> lineFields(std::size_t vertices) {
    testing_support::SeededRandom r{20270103u};
    double x = 5816000, y = 6434000;
    std::vector<std::string> fields;
    char text[32];
    for (std::size_t k = 0; k < vertices; ++k) {
        x += static_cast<double>(r.below(60000)) / 100 - 300;
        y += static_cast<double>(r.below(60000)) / 100 - 300;
        for (const double v : {x, y}) {
            std::snprintf(text, sizeof text, "%.2f", v);
            fields.emplace_back(text);
        }
    }
    return fields;
}

struct Crossed {
    int status;
    std::string output, errors;
};

Crossed cross(std::string input, const records::RecordFormat& format, bool header, bool numbered, std::size_t read) {
    FakeBatchSystem system;
    system.piece = read;
    system.files["-"] = std::move(input);
    RecordOptions options;
    options.format = format;
    options.header = header;
    const CrossAnswerer answerer(options.format, *sheets::scaleFrom("1:1000"), numbered);
    const int status = records::runRecords(options, "naroze-sheets", answerer, system);
    return {status, system.output, system.errors};
}

// Reads of this many bytes, one of which ends at the CR of the long record's CR LF.
constexpr std::size_t kRead = 4096;

using Fields = std::vector<std::string>;

struct LongRecordCase {
    const char* name;
    std::function<void(Fields&)> change;  // of a line's fields, before they are joined
    std::string tail = "";                // after them
};

// A record of over a megabyte, read a piece at a time as it arrives, between
// short ones, in reads of several sizes (one of them ending at the CR of its
// CR LF), its pieces cut within numbers and quoted fields: the same bytes out,
// answers, failures and messages, as where it is read whole (its fields chosen
// as the columns 1-), in blank-separated and delimited records alike.
TEST(SheetsLongRecords, ReadInPiecesAnswerAsReadWhole) {
    const Fields base = lineFields(60000);
    const std::size_t late = base.size() - 11, middle = base.size() / 2;
    const LongRecordCase cases[] = {
        {"a line", [](Fields&) {}},
        {"a ring", [](Fields& f) { f.insert(f.end(), {f[0], f[1]}); }},
        {"quoted numbers",
         [](Fields& f) {
             for (std::size_t i = 5; i < f.size(); i += 3) f[i].insert(0, 1, '"').push_back('"');
         }},
        {"a last empty field", [](Fields&) {}, ";;  ;"},
        {"an odd count", [](Fields& f) { f.emplace_back("5816500"); }},
        {"no number", [&](Fields& f) { f[late] = std::string("58x6500"); }},
        {"a number too large", [&](Fields& f) { f[late] = std::string("1e400"); }},
        {"an empty field", [&](Fields& f) { f[middle].clear(); }},
        {"an empty quoted field", [&](Fields& f) { f[late] = std::string("\"\""); }},
        {"a vertex outside", [&](Fields& f) { f[late - 1] = std::string("1000"); }},
        {"a vertex of another zone", [&](Fields& f) { f[late] = std::string("7434000"); }},
        {"a quote no quote closes", [](Fields& f) { f.back().insert(0, 1, '"'); }},
        {"text after the closing quote", [&](Fields& f) { f[late].insert(0, 1, '"').append("\"0"); }},
        {"a quoted field with the separators inside", [&](Fields& f) { f[late] = std::string("\"5816;500 6434\""); }},
        {"a long quoted field after blanks", [&](Fields& f) {  // where a separator has blanks around it
             std::string text = "\"";
             for (std::size_t i = 0; i < 20000; ++i) text += f[i] + (i % 2 == 0 ? " ; " : ";");
             f[middle / 7 * 7] = text + "\"";
         }},
        {"a quote's fault after a number's", [&](Fields& f) {
             f[middle] = std::string("x");
             f[late] = std::string("\"1");
         }},
        {"an odd count after no number", [&](Fields& f) {
             f[middle] = std::string("x");
             f.emplace_back("1");
         }},
        {"no number after a vertex outside", [&](Fields& f) {
             f[middle] = std::string("1000");
             f[late] = std::string("x");
         }},
    };
    // Every combination by default; under a slow emulator an evenly spread share.
    const long combinations = 2 * static_cast<long>(std::size(cases)) * 2 * 3 * 2;
    const long stride = combinations / std::max(1L, testing_support::scaledCount(combinations));
    long combination = 0;
    for (const char delimiter : {'\0', ';'}) {
        records::RecordFormat format;
        format.delimiter = delimiter;
        format.decimalComma = delimiter == ';';
        format.decimals = 3;
        records::RecordFormat whole = format;
        whole.columns = *records::columnListFrom("1-");
        for (const LongRecordCase& c : cases) {
            Fields fields = base;
            c.change(fields);
            std::string record;
            for (std::size_t i = 0; i < fields.size(); ++i) {
                std::string field = fields[i];
                if (format.decimalComma) std::replace(field.begin(), field.end(), '.', ',');
                if (i != 0) record += delimiter == ';' ? (i % 7 == 0 ? " ; " : ";") : (i % 7 == 0 ? " \t " : " ");
                record += field;
            }
            if (delimiter == ';') record += c.tail;
            ASSERT_GT(record.size(), records::kMaxLineLength) << c.name;
            const std::string segment =
                delimiter == ';' ? "5816500;6434000;5816600;6434100" : "5816500 6434000 5816600 6434100";
            // A comment line first, of the length that ends a read at the record's CR.
            const std::size_t throughCarriageReturn = 2 + segment.size() + 1 + record.size() + 1;
            std::string comment((kRead - throughCarriageReturn % kRead) % kRead + 2, '-');
            comment.front() = '#';
            comment.back() = '\n';
            for (const bool numbered : {false, true}) {
                for (const std::string lineEnd : {"\n", "\r\n", ""}) {
                    const std::string input =
                        comment + segment + "\n" + record + lineEnd + (lineEnd.empty() ? "" : segment);
                    for (const std::size_t read : {kRead, std::size_t{65536}}) {
                        if (combination++ % stride != 0) continue;  // a share of them under an emulator
                        const Crossed inPieces = cross(input, format, false, numbered, read);
                        const Crossed readWhole = cross(input, whole, false, numbered, read);
                        EXPECT_EQ(inPieces.status, readWhole.status) << c.name;
                        EXPECT_TRUE(inPieces.output == readWhole.output)
                            << c.name << ", delimiter '" << delimiter << "', reads of " << read << "\n  in pieces "
                            << inPieces.output.substr(0, 300) << "\n  whole     " << readWhole.output.substr(0, 300);
                        EXPECT_EQ(inPieces.errors, readWhole.errors) << c.name;
                    }
                }
            }
        }
    }
}

// The first record a long one: after a byte order mark, or after the header
// line, whose answer comes before its answer.
TEST(SheetsLongRecords, FirstRecordsAnswerAsReadWhole) {
    Fields fields = lineFields(60000);
    std::string record;
    for (const std::string& field : fields) record += (record.empty() ? "" : " ") + field;
    records::RecordFormat format, whole;
    whole.columns = *records::columnListFrom("1-");
    for (const bool header : {false, true}) {
        for (const std::string& input :
             {"\xEF\xBB\xBF" + record + "\n", "xA yA\n" + record, "\xEF\xBB\xBFxA yA\r\n" + record}) {
            const Crossed inPieces = cross(input, format, header, false, 65536);
            const Crossed readWhole = cross(input, whole, header, false, 65536);
            EXPECT_EQ(inPieces.status, readWhole.status);
            EXPECT_TRUE(inPieces.output == readWhole.output)
                << inPieces.output.substr(0, 200) << "\n" << readWhole.output.substr(0, 200);
            EXPECT_EQ(inPieces.errors, readWhole.errors);
        }
    }
}

// A record of 64 MiB without its line end (blanks in its middle) is answered as
// the same record with one blank there; a byte more, or many more, is one
// failed record, and the record after it is answered.
TEST(SheetsLongRecords, TheLimitHoldsForARecordReadInPieces) {
    Fields fields = lineFields(2000);
    std::string head, last;
    for (std::size_t i = 0; i + 2 < fields.size(); ++i) head += fields[i] + " ";
    last = fields[fields.size() - 2] + " " + fields.back();
    const std::size_t blanks = kMaxLineRecordLength - head.size() - last.size();  // a record at the limit
    const Crossed answer = cross(head + " " + last + "\n", {}, false, false, 1 << 16);
    ASSERT_EQ(answer.status, 0);
    const std::string tooLong = "ERROR Line too long: over 67108864 bytes\n";
    const std::string next = "5816500 6434000 5816600 6434100";
    const Crossed nextAnswer = cross(next, {}, false, false, 1 << 16);
    // A comment line that ends a read of a MiB at the CR of the record after it.
    std::string comment(records::kMaxLineLength - 1, '-');
    comment.front() = '#';
    comment.back() = '\n';
    struct Limit {
        std::string before;
        std::size_t moreBlanks;
        std::string after, output;
        int status;
        std::string lineBefore = "";
    };
    const Limit limits[] = {
        {"", 0, "\r\n", answer.output, 0},
        {"", 0, "\r\n", comment + answer.output, 0, comment},
        {"", 0, "", answer.output, 0},
        {" ", 0, "\n" + next, tooLong + nextAnswer.output, 1},
        {"", records::kMaxLineLength, "\r\n" + next, tooLong + nextAnswer.output, 1},
        {" ", 0, "", tooLong, 1},
        {"\xEF\xBB\xBF", 0, "", tooLong, 1},  // its byte order mark makes it too long, and is not written
    };
    for (const Limit& l : limits) {
        std::string input = l.lineBefore + l.before + head;
        input.append(blanks + l.moreBlanks, ' ').append(last).append(l.after);
        const Crossed run = cross(std::move(input), {}, false, false, 1 << 20);
        EXPECT_EQ(run.status, l.status);
        EXPECT_TRUE(run.output == l.output) << run.output.substr(0, 200);
        EXPECT_EQ(run.errors, l.status == 0 ? "" : "naroze-sheets: (standard input):1: " + tooLong);
    }
}

}  // namespace
}  // namespace naroze::sheets_tool
