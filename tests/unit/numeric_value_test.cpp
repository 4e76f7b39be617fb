#include "base/numeric_value.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nodalyx {
namespace {

struct Case {
    const char* text;
    double value;
};

TEST(NumericValue, ReadsNumbersTheWayTheBbsDoes) {
    const Case cases[] = {
        {"", 0},        {"four", 0},   {"4 nodes", 4}, {" 1 2", 12},   {"2.5", 2.5}, {"-5", -5},
        {"+7", 7},      {"\t\n 3", 3}, {".5", 0.5},    {"5.", 5},      {".", 0},     {"-", 0},
        {"1E3", 1000},  {"1e3", 1000}, {"1D2", 100},   {"1d-2", 0.01}, {"2E", 2},    {"2E+", 2},
        {"1 E 2", 100}, {"- 5", -5},   {"12abc", 12},  {"1.2.3", 1.2}, {"3-4", 3},   {"&H1F", 31},
        {"&hff", 255},  {"&O17", 15},  {"&o17", 15},   {"&17", 15},    {"&18", 1},   {"&", 0},
        {"&HZ", 0},     {"7=", 7},     {"0", 0},       {"00", 0},      {"e5", 0},    {"1E-400", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(numericValue(c.text), c.value) << "text: '" << c.text << "'";
    }
}

/// Up to 15 digits a whole number is exact in a double; beyond, it is rounded once, as the
/// nearest double to the whole text (digit by digit, the last would be 79418240975455580).
TEST(NumericValue, LongWholeNumbersAreRoundedOnce) {
    EXPECT_EQ(numericValue("999999999999999"), 999999999999999.0);
    EXPECT_EQ(numericValue("79418240975455594"), 79418240975455594.0);
}

TEST(NumericValue, NegativeZeroIsZero) {
    EXPECT_FALSE(std::signbit(numericValue("-0")));
}

TEST(NumericValue, HugeNumbersComeOutInfiniteNotAsErrors) {
    EXPECT_EQ(numericValue("1E99999"), HUGE_VAL);
    EXPECT_EQ(numericValue("-1E99999"), -HUGE_VAL);
    EXPECT_EQ(numericValue(std::string(400, '9')), HUGE_VAL);
}

}  // namespace
}  // namespace nodalyx
