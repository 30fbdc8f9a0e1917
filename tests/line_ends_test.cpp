// The line ends of a buffer, found 64 bytes at a time from a mask, against the
// plain byte-by-byte search on seeded buffers whose line ends fall on and
// beside every block boundary, and at the very ends of the bytes looked at.
#include "records/line_ends.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "seeded_random.h"
#include "test_counts.h"

namespace naroze::records {
namespace {

std::vector<std::size_t> lineEndsByBytes(const std::string& bytes) {
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') ends.push_back(i);
    }
    return ends;
}

std::vector<std::size_t> lineEndsByMask(const std::string& bytes) {
    std::vector<std::size_t> ends;
    forEachLineEnd(bytes.data(), bytes.size(), [&](std::size_t at) { ends.push_back(at); });
    return ends;
}

TEST(LineEnds, AtEveryPlaceBesideTheBlocks) {
    for (const std::size_t size : {0u, 1u, 15u, 16u, 63u, 64u, 65u, 127u, 128u, 129u, 200u}) {
        for (std::size_t at = 0; at < size; ++at) {
            std::string bytes(size, 'x');
            bytes[at] = '\n';
            EXPECT_EQ(lineEndsByMask(bytes), std::vector<std::size_t>{at}) << size << " bytes, line end at " << at;
        }
        EXPECT_EQ(lineEndsByMask(std::string(size, '\n')), lineEndsByBytes(std::string(size, '\n'))) << size;
    }
}

TEST(LineEnds, SeededBuffersAgreeWithTheByteSearch) {
    testing_support::SeededRandom r{20261217};
    const long count = testing_support::scaledCount(20000);
    for (long i = 0; i < count; ++i) {
        std::string bytes(r.below(300), 'a');
        // Bytes next to the line end's value too, and the CR of CR LF.
        const char near[] = {'\n', '\r', '\x0b', '\x09', '\x8a'};
        for (char& c : bytes) {
            if (r.chance(10)) c = near[r.below(sizeof near)];
        }
        ASSERT_EQ(lineEndsByMask(bytes), lineEndsByBytes(bytes)) << i;
    }
}

}  // namespace
}  // namespace naroze::records
