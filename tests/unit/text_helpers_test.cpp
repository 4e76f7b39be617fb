/*
 * Pins down the small conversions that turn numbers and text into fixed-format fields: numbers as
 * text, rounding, the 16-bit range and fields of fixed width. The cases sit at the edges, such as
 * negative zero, exact halves, infinity and embedded NULs.
 */
#include <gtest/gtest.h>

#include <limits>

#include "base/fixed_text.h"
#include "base/number_text.h"
#include "base/whole_number.h"

namespace nodalyx {
namespace {

TEST(NumberText, LeadingSpaceUnlessNegative) {
    EXPECT_EQ(numberText(7L), " 7");
    EXPECT_EQ(numberText(-5L), "-5");
    EXPECT_EQ(numberText(0L), " 0");
    EXPECT_EQ(numberText(32768L), " 32768");
    EXPECT_EQ(numberText(12.0f), " 12");
    EXPECT_EQ(numberText(2.5f), " 2.5");
    EXPECT_EQ(numberText(-1.0f), "-1");
    EXPECT_EQ(numberText(-0.0f), " 0");
    EXPECT_EQ(numberText(1e10f), " 10000000000");  // never an exponent
    // A float cannot hold 123456789; the nearest one is 123456792, and its digits are given in
    // full.
    EXPECT_EQ(numberText(123456789.0f), " 123456792");
    EXPECT_EQ(numberText(0.0001f), " 0.0001");
    EXPECT_EQ(numberText(-2.5e-6f), "-0.0000025");
}

// An exact half goes to the even side, so 2.5 gives 2 and 3.5 gives 4.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    const std::pair<double, double> cases[] = {
        {2.5, 2}, {3.5, 4}, {0.5, 0},   {-0.5, 0},  {-1.5, -2}, {-2.5, -2},
        {2.4, 2}, {2.6, 3}, {-2.6, -3}, {15.5, 16}, {14.5, 14}, {7, 7},
    };
    for (auto [value, expected] : cases) {
        EXPECT_EQ(roundHalfEven(value), expected) << value;
    }
}

TEST(ToInt16Clamped, RoundsThenHoldsToTheFieldRange) {
    EXPECT_EQ(toInt16Clamped(110), 110);
    EXPECT_EQ(toInt16Clamped(2.5), 2);
    EXPECT_EQ(toInt16Clamped(3.5), 4);
    EXPECT_EQ(toInt16Clamped(40000), 32767);
    EXPECT_EQ(toInt16Clamped(-40000), -32768);
    // The limit must apply before the conversion to an integer, which is undefined for infinity.
    EXPECT_EQ(toInt16Clamped(std::numeric_limits<double>::infinity()), 32767);
    EXPECT_EQ(toInt16Clamped(-32768.4), -32768);
}

TEST(FixedText, NulUntilStoredThenCutOrFilledWithSpaces) {
    FixedText<5> field;
    EXPECT_EQ(field.view(), std::string(5, '\0'));
    field.store("ab");
    EXPECT_EQ(field.view(), "ab   ");
    field.store("abcdefg");
    EXPECT_EQ(field.view(), "abcde");
    // Storing nothing still fills the field with spaces, which sets it apart from one never
    // stored.
    field.store("");
    EXPECT_EQ(field.view(), "     ");
    // The explicit length carries the NUL along; it is kept as an ordinary character.
    field.store(std::string_view("a\0b", 3));
    EXPECT_EQ(field.view(), std::string_view("a\0b  ", 5));
}

}  // namespace
}  // namespace nodalyx
