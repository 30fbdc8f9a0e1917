// The record fields of blank-separated lines, found 64 bytes at a time from a
// mask of blanks, against the plain byte-by-byte reading on seeded lines whose
// fields and runs of blanks fall on and across every block boundary.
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
