// The record fields of blank-separated lines, found 64 bytes at a time from a
// mask of blanks, against the plain byte-by-byte reading on seeded lines whose
// fields and runs of blanks fall on and across every block boundary; quoted
// fields in both kinds of line; the fields that --echo writes.
#include "records/fields.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "records/blank_mask.h"
#include "seeded_random.h"
#include "test_counts.h"

namespace naroze::records {
namespace {

std::vector<std::string_view> fieldsByBytes(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

TEST(BlankSeparatedFields, MatchTheByteByByteReadingOnSeededLines) {
    testing_support::SeededRandom r{20261219};
    const char alphabet[] = {' ', '\t', 'a', '7', '.', '\0', '\x80', '\xA0', '\x89'};
    for (long i = 0; i < testing_support::scaledCount(200000); ++i) {
        // Room before the line, so that reads below its start would show under ASan.
        std::string text(r.below(230), 'x');
        const std::size_t offset = r.below(3);
        for (char& c : text) c = alphabet[r.below(r.chance(50) ? 3 : sizeof alphabet)];
        const std::string_view line = std::string_view(text).substr(offset < text.size() ? offset : 0);
        const std::vector<std::string_view> expected = fieldsByBytes(line);
        for (std::size_t keep : {std::size_t{0}, std::size_t{6}, std::size_t{40}}) {
            std::vector<std::string_view> found(keep + 1);
            const std::size_t count = splitFields(line, 0, found.data(), keep);
            ASSERT_EQ(count, expected.size()) << '"' << line << '"';
            for (std::size_t f = 0; f < count && f <= keep; ++f) {
                ASSERT_EQ(found[f].data(), expected[f].data()) << f << " \"" << line << '"';
                ASSERT_EQ(found[f].size(), expected[f].size()) << f << " \"" << line << '"';
            }
        }
    }
}

// Quoted fields read byte by byte, in both kinds of line: a field that begins
// with a quote runs to the quote that closes it, a doubled quote being its text.
std::size_t quotedFieldsByBytes(std::string_view line, char delimiter, std::vector<std::string_view>& fields) {
    const auto blank = [&](char c) { return (c == ' ' || c == '\t') && c != delimiter; };
    fields.clear();
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && blank(line[i])) ++i;
        if (delimiter == 0 && i == line.size()) return fields.size();
        const std::size_t start = i;
        std::size_t end = i;
        if (i < line.size() && line[i] == '"') {
            for (++i;; ++i) {
                if (i == line.size()) return fields.size() | kUnclosedQuote;
                if (line[i] != '"') continue;
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    ++i;
                    continue;
                }
                break;
            }
            end = ++i;
            while (i < line.size() && blank(line[i])) ++i;
            const bool closes = i == line.size() || (delimiter != 0 ? line[i] == delimiter : i > end);
            if (!closes) return fields.size() | kTextAfterQuote;
        } else {
            while (i < line.size() && (delimiter != 0 ? line[i] != delimiter : !blank(line[i]))) ++i;
            end = i;
            while (end > start && blank(line[end - 1])) --end;
        }
        fields.push_back(line.substr(start, end - start));
        if (delimiter != 0) {
            if (i == line.size()) return fields.size();
            ++i;  // the delimiter
        }
    }
}

TEST(QuotedFields, MatchTheByteByByteReadingOnSeededLines) {
    testing_support::SeededRandom r{20270102};
    const char alphabet[] = {' ', '"', ';', 'a', '\t', '7', '"', '.'};
    for (long i = 0; i < testing_support::scaledCount(200000); ++i) {
        std::string text(r.below(150), 'x');
        for (char& c : text) c = alphabet[r.below(sizeof alphabet)];
        for (const char delimiter : {'\0', ';', '\t'}) {
            std::vector<std::string_view> expected, every;
            const std::size_t count = quotedFieldsByBytes(text, delimiter, expected);
            ASSERT_EQ(splitEveryField(text, delimiter, every), count) << '"' << text << '"';
            ASSERT_EQ(every, expected) << '"' << text << '"';
            // The split of a few fields agrees on those it keeps, and on a fault.
            std::string_view kept[7];
            const std::size_t split = splitFields(text, delimiter, kept, 6);
            if ((count & kQuoteFaults) != 0) {
                ASSERT_EQ(split, count) << '"' << text << '"';
            } else {
                for (std::size_t f = 0; f < expected.size() && f <= 6; ++f) ASSERT_EQ(kept[f], expected[f]) << f;
            }
        }
    }
}

// Echoed fields are the record's as written, quotes and empty fields kept; a
// failed record's error stands where its first result would.
TEST(EchoedFields, KeepTheRecordsColumns) {
    const struct {
        std::string_view line;
        char delimiter;
        std::string_view echoed;
    } cases[] = {
        {"2;5817100;6435000;", ';', "2;5817100;6435000;;"},
        {" 1 ; \"a; \"\"b\"\"\" ;;", ';', "1;\"a; \"\"b\"\"\";;;"},
        {"1 \"a b\"  2", 0, "1 \"a b\" 2 "},
        {"1;\"a;b", ';', "1;\"a;b;"},  // an unclosed quote: the rest of the line, as it stands
        {"1;\"a\"b ;c", ';', "1;\"a\"b ;c;"},
        {"\"a b", 0, "\"a b "},
        {"1\t2\t\t", '\t', "1\t2\t\t\t"},
    };
    for (const auto& c : cases) {
        const RecordFormat format{.delimiter = c.delimiter, .echo = true};
        TextBuffer out;
        appendEchoedLine(out, c.line, format);
        EXPECT_EQ(out.view(), c.echoed) << c.line;
        out.clear();
        out.append("before\n");
        out.append("ERROR Empty field 3");
        echoFailedRecord(out, 7, c.line, format);
        EXPECT_EQ(out.view(), "before\n" + std::string(c.echoed) + "ERROR Empty field 3") << c.line;
    }
}

TEST(BlankMask, MarksBlanksAndTabsOnlyAndTheBytesPastTheEnd) {
    const std::string text = std::string("a b\tc") + '\0' + "\x89\xA0  " + std::string(60, 'z') + " \t";
    for (std::size_t from = 0; from < 8; ++from) {
        for (std::size_t available = 0; available <= 64 && from + available <= text.size(); ++available) {
            std::uint64_t expected = 0;
            for (std::size_t i = 0; i < 64; ++i) {
                const bool blank = i >= available || text[from + i] == ' ' || text[from + i] == '\t';
                if (blank) expected |= std::uint64_t{1} << i;
            }
            ASSERT_EQ(blankMask(text.data(), text.data() + from, available), expected) << from << " " << available;
        }
    }
}

}  // namespace
}  // namespace naroze::records
