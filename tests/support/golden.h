// Golden-file comparison of byte strings, showing the first differing offset.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace nodalyx::testing {

/// The bytes of a file kept in the repository's tests folder.
inline std::string goldenFile(const std::string& name) {
    std::ifstream in(std::string(NODALYX_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing expected file " << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Compares whole byte strings and, when they differ, shows the first differing offset with
/// the bytes around it.
inline ::testing::AssertionResult sameBytes(const std::string& expected,
                                            const std::string& actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    auto around = [&](const std::string& s) {
        std::ostringstream out;
        std::size_t from = at < 16 ? 0 : at - 16;
        for (std::size_t i = from; i < std::min(s.size(), at + 16); ++i) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (i == at) out << "[";
            if (c >= 0x20 && c < 0x7F) {
                out << c;
            } else {
                out << "\\x" << std::hex << (c >> 4) << (c & 15) << std::dec;
            }
            if (i == at) out << "]";
        }
        return out.str();
    };
    return ::testing::AssertionFailure()
           << "first difference at byte " << at << " (expected " << expected.size()
           << " bytes, got " << actual.size() << ")\n  expected: " << around(expected)
           << "\n  actual:   " << around(actual);
}

}  // namespace nodalyx::testing
