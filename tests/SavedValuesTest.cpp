/*
 * Checks property values as text in both directions. A value goes through SavedValueText and back
 * through ApplySavedValueText into a property of the same type, and must be the same again, for
 * floats to the last bit. ShortestFloatText and ShortestValueText give the shorter form meant for
 * reading. The property's own type and value count decide which texts are accepted.
 */
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "properties/PropertyText.h"
#include "properties/ExposedProperty.h"

TEST(SavedValues, FloatsComeBackBitForBit) {
    const float values[] = {0.1f, 1e-7f, 3.4028235e38f, -0.0f, 1.0f / 3.0f, 16777217.0f, -2.5e-38f, 0.65f};
    VornalExposedPropertyFloat p;
    p.valueCount = 4;
    // Eight values go through a property of four, so the loop makes two rounds.
    for (std::size_t i = 0; i + 4 <= sizeof values / sizeof values[0]; i += 4) {
        std::memcpy(p.Values(), values + i, 4 * sizeof(float));
        std::string text;
        ASSERT_TRUE(SavedValueText(p, &text));
        VornalExposedPropertyFloat q;
        q.valueCount = 4;
        ASSERT_TRUE(ApplySavedValueText(q, text)) << text;
        // Compared as bytes because -0.0f == 0.0f: a lost sign would pass an ordinary comparison.
        EXPECT_EQ(std::memcmp(p.Values(), q.Values(), 4 * sizeof(float)), 0) << text;
    }
}

TEST(SavedValues, FaultLinesShowTheShortestTextThatIsTheSameFloat) {
    const struct {
        float value;
        const char* text;
    } cases[] = {{0.99f, "0.99"}, {0.1f, "0.1"}, {0.65f, "0.65"}, {3.0f, "3"}, {10.0f, "10"}, {-1500.0f, "-1500"}, {2.5e6f, "2500000"}, {1e-5f, "0.00001"}, {-0.0f, "-0"}, {1e-7f, "1e-07"},
                 {1.0f / 3.0f, "0.33333334"}, {16777216.0f, "16777216"}, {3.4028235e38f, "3.4028235e+38"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ShortestFloatText(c.value), c.text);
        // Short must still be exact: a third needs all of 0.33333334 to read back as the same
        // float.
        EXPECT_EQ(std::strtof(ShortestFloatText(c.value).c_str(), nullptr), c.value) << c.text;
    }
    VornalExposedPropertyFloat pair;
    pair.valueCount = 2;
    pair.Values()[0] = 0.99f;
    pair.Values()[1] = 0.5f;
    std::string text;
    ASSERT_TRUE(ShortestValueText(pair, &text));
    EXPECT_EQ(text, "0.99, 0.5");
}

TEST(SavedValues, TextsAreReadByThePropertysOwnType) {
    VornalExposedPropertyFloat f;
    f.valueCount = 2;
    std::string text;
    f.Values()[0] = 0.25f;
    f.Values()[1] = 2.0f;
    ASSERT_TRUE(SavedValueText(f, &text));
    EXPECT_EQ(text, "0.25, 2");
    // Exactly two decimal numbers must fill the whole text. Hexadecimal is refused too, although
    // strtof would read it.
    for (const char* unfit : {"", "0.5", "0.5, 1, 2", "a, b", "0.5,", "1, 2 x", "0x10, 1", "1, -0X1p4"})
        EXPECT_FALSE(ApplySavedValueText(f, unfit)) << unfit;
    EXPECT_TRUE(ApplySavedValueText(f, "1,2"));

    VornalExposedPropertyInt i;
    i.value = -42;
    ASSERT_TRUE(SavedValueText(i, &text));
    EXPECT_EQ(text, "-42");
    // The last one is past the largest 32-bit int, 2147483647.
    for (const char* unfit : {"", "1.5", "x", "99999999999"}) EXPECT_FALSE(ApplySavedValueText(i, unfit)) << unfit;
    EXPECT_TRUE(ApplySavedValueText(i, "7"));
    EXPECT_EQ(i.value, 7);

    VornalExposedPropertyString s;
    ASSERT_TRUE(ApplySavedValueText(s, "Hello, world"));
    ASSERT_TRUE(SavedValueText(s, &text));
    EXPECT_EQ(text, "Hello, world");
    // The buffer also holds the closing NUL, so a text of its full size is one character too long.
    EXPECT_FALSE(ApplySavedValueText(s, std::string(kStringEditBufferSize, 'x')));

    // Never kept: read-outs, images, transform lists.
    VornalExposedPropertyFloat readout;
    readout.valueCount = 1;
    readout.readable = 1;
    EXPECT_FALSE(SavedValueText(readout, &text));
    VornalExposedPropertyFloat list;
    list.valueCount = 9;
    list.arrayCount = 3;
    EXPECT_FALSE(SavedValueText(list, &text));
    VornalExposedPropertyImage image;
    EXPECT_FALSE(SavedValueText(image, &text));
}
