/*
 * Checks the text made from a list of floats: which lengths are written out in full, and that the
 * longest of them fits a buffer of kFloatListTextBufferSize bytes. Both tests format through one
 * helper that uses a buffer of just that size.
 */
#include <cfloat>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "block/ValueText.h"

namespace {
std::string Format(const float* values, int n) {
    char buffer[kFloatListTextBufferSize];
    std::memset(buffer, 0, sizeof buffer);
    FormatFloatList(buffer, sizeof buffer, values, n);
    return buffer;
}
}  // namespace

TEST(ValueText, ListsOnlyTheLengthsBlocksTakeAsText) {
    const float v[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(Format(v, 2), "1.0000, 2.0000");
    EXPECT_EQ(Format(v, 3), "1.0000, 2.0000, 3.0000");
    EXPECT_EQ(Format(v, 4), "1.0000, 2.0000, 3.0000, 4.0000");
    EXPECT_EQ(Format(v, 7), "1.0000, 2.0000, 3.0000, 4.0000, 5.0000, 6.0000, 7.0000");
    EXPECT_EQ(Format(v, 13),
              "1.0000, 2.0000, 3.0000, 4.0000, 5.0000, 6.0000, 7.0000, 8.0000, 9.0000, 10.0000, 11.0000, "
              "12.0000, 13.0000");
    // Other lengths give the first value alone, and so does a count of 0.
    for (int n : {0, 1, 5, 6, 8, 9, 10, 12, 14, 16}) EXPECT_EQ(Format(v, n), "1.0000") << n;
}

TEST(ValueText, ThirteenOfTheWidestFloatsAreNeverCut) {
    float v[13];
    for (float& x : v) x = -FLT_MAX;
    const std::string text = Format(v, 13);
    const std::string one = "-340282346638528859811704183484516925440.0000";
    ASSERT_EQ(one.size(), 45u);
    // Each value takes a sign, 39 digits, a point and 4 decimals, 45 characters. Thirteen of them
    // with twelve separators make 585 + 24 = 609.
    EXPECT_EQ(text.size(), 13 * one.size() + 12 * 2);
    EXPECT_EQ(text.substr(text.size() - one.size()), one);
}
