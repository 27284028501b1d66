/*
 * Pins down three text parsers at their edges: a splitter of entries, a reader of number lists and
 * a reader of one integer. The calls pass a byte limit with the text, and the two list parsers
 * also run on buffers with no terminating zero. The splitter returns its entries, while the number
 * reader fills the caller's array and returns how many it stored.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "block/ListParsing.h"

using Entries = std::vector<std::string>;

TEST(EntryList, SplitsOnCommaAndSkipsTheCharacterAfterIt) {
    struct Case {
        const char* text;
        Entries expected;
    } cases[] = {
        {"Low, Medium, High", {"Low", "Medium", "High"}},
        {"x,y,z", {"x", ""}},
        {"", {}},
        {"A, B", {"A", "B"}},
        {"only", {"only"}},
        {"a,", {"a"}},     // the skipped character would be the end: stop there
        {"a, ", {"a"}},
        {",", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // In "x,y,z" the y is skipped after the first comma, so the second comma closes an empty
        // entry and z is skipped in turn.
        EXPECT_EQ(ParseEntryList(c.text, std::strlen(c.text) + 1), c.expected);
    }
}

TEST(EntryList, NeverReadsPastTheBufferAndCutsLongEntries) {
    // A full buffer with no terminating zero, followed by bytes that must not be read.
    std::vector<char> memory(64, 'Z');
    std::memcpy(memory.data(), "One, Two", 8);
    EXPECT_EQ(ParseEntryList(memory.data(), 8), (Entries{"One", "Two"}));
    // The old " Two" still follows these four bytes, so reading past the limit would add a second
    // entry.
    std::memcpy(memory.data(), "One,", 4);
    EXPECT_EQ(ParseEntryList(memory.data(), 4), (Entries{"One"}));

    const std::string longEntry(1500, 'e');
    const std::string text = longEntry + ", tail";
    const Entries parsed = ParseEntryList(text.c_str(), text.size() + 1);
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0], std::string(1023, 'e'));
    EXPECT_EQ(parsed[1], "tail");
}

TEST(ValueList, StoresAsManyNumbersAsThePropertyHolds) {
    float v[4] = {9, 9, 9, 9};
    EXPECT_EQ(ParseValueList("0.25, 1,2.5", 64, v, 4), 3);
    EXPECT_FLOAT_EQ(v[0], 0.25f);
    EXPECT_FLOAT_EQ(v[1], 1.0f);
    EXPECT_FLOAT_EQ(v[2], 2.5f);

    float two[2] = {};
    EXPECT_EQ(ParseValueList("1, 2, 3", 64, two, 2), 2);
    EXPECT_EQ(ParseValueList("0.5", 64, two, 2), 1);
    EXPECT_EQ(ParseValueList("", 64, two, 2), 0);
    EXPECT_EQ(ParseValueList("1,2,", 64, v, 4), 2);  // a final comma adds nothing
    // Text without digits still counts as a value, 0, and the x after -3e2 is ignored.
    EXPECT_EQ(ParseValueList("abc, -3e2x", 64, v, 4), 2);
    EXPECT_FLOAT_EQ(v[0], 0.0f);
    EXPECT_FLOAT_EQ(v[1], -300.0f);
}

TEST(ValueList, ReadsOnlyWithinTheBuffer) {
    char memory[16];
    std::memset(memory, '7', sizeof memory);
    std::memcpy(memory, "1,2", 3);
    float v[4] = {};
    // Reading on into the sevens would turn the second value into 2777 and more.
    EXPECT_EQ(ParseValueList(memory, 3, v, 4), 2);
    EXPECT_FLOAT_EQ(v[1], 2.0f);
}

TEST(DecimalInt, ConvertsLikeTheBlockWroteIt) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"42", 42}, {"  -7px", -7}, {"+3", 3}, {"", 0}, {"x1", 0}, {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1}};
    for (const Case& c : cases) EXPECT_EQ(ParseDecimalInt(c.text, 64), c.expected) << c.text;
}
