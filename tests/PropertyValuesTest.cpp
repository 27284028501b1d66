// The one way values are written into property objects: numbers, entry
// names and texts, with each writer's rule for what does not fit, and a
// reason (nothing changed) when a value cannot be taken at all.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "properties/PropertyText.h"
#include "properties/ExposedProperty.h"
#include "properties/PropertyValues.h"

namespace {
// Allocated with new and handed to the caller, which must delete it. Components a test never
// writes read back as 0.
VornalExposedPropertyFloat* Floats(ExposedPropertyType type, int count, float lo, float hi) {
    auto* f = new VornalExposedPropertyFloat();
    f->type = TypeCode(type);
    f->valueCount = count;
    f->rangeMin = lo;
    f->rangeMax = hi;
    return f;
}

// An entry's index is its position in the list, so of "Soft", "Hard" and "Loud", "Loud" is 2. With
// no entries there is no index that would fit. The caller deletes the result.
VornalExposedPropertyInt* List(std::initializer_list<const char*> entries) {
    auto* n = new VornalExposedPropertyInt();
    n->type = TypeCode(ExposedPropertyType::Enum);
    for (const char* e : entries) n->enums.push_back(e);
    return n;
}

// Reads a property back as its saved text, so one string comparison covers every component.
// Components are joined with ", ", and a list gives its index, not the entry's name.
std::string Text(const VornalExposedProperty& p) {
    std::string text;
    SavedValueText(p, &text);
    return text;
}
}  // namespace

// Each row has a fresh property, so a component that was not written shows as 0 in the saved text
// and a refused write leaves the starting value.
TEST(PropertyValues, NumbersFollowTheWritersRule) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        VornalExposedProperty* property;
        std::initializer_list<double> values;
        // Clamp turns 12 into 10 in a range of 0 to 10, while AsGiven keeps 12. A list index is
        // held inside under either rule: 7 in a list of two becomes 1. A colour clamps to 0..1
        // whatever range it carries, here 5 to 9.
        RangeRule rule;
        // The component that takes the first number. Fewer numbers than components are fine, but
        // running past the end refuses them all: two numbers from component 2 of three write
        // nothing, not even the one that would fit.
        int first;
        const char* after;  // the saved text afterwards
        bool written;
    } cases[] = {
        {"float clamped", Floats(ExposedPropertyType::Float, 1, 0, 10), {12}, RangeRule::Clamp, 0, "10", true},
        {"float as given", Floats(ExposedPropertyType::Float, 1, 0, 10), {12}, RangeRule::AsGiven, 0, "12", true},
        {"float2 below", Floats(ExposedPropertyType::Float, 2, -1, 1), {-3, 0.5}, RangeRule::Clamp, 0, "-1, 0.5", true},
        {"colour to 0..1", Floats(ExposedPropertyType::Colour, 4, 5, 9), {2, -1, 0.5}, RangeRule::Clamp, 0,
         "1, 0, 0.5, 0", true},
        {"posquat has no range", Floats(ExposedPropertyType::PosQuat, 7, 0, 1), {5}, RangeRule::Clamp, 2,
         "0, 0, 5, 0, 0, 0, 0", true},
        {"one component", Floats(ExposedPropertyType::Float, 3, 0, 1), {0.25}, RangeRule::Clamp, 1, "0, 0.25, 0", true},
        {"past the last component", Floats(ExposedPropertyType::Float, 3, 0, 1), {1, 1}, RangeRule::Clamp, 2,
         "0, 0, 0", false},
        {"int rounds", new VornalExposedPropertyInt(), {2.5}, RangeRule::AsGiven, 0, "3", true},
        {"int NaN", new VornalExposedPropertyInt(), {nan}, RangeRule::AsGiven, 0, "0", false},
        {"int two numbers", new VornalExposedPropertyInt(), {1, 2}, RangeRule::AsGiven, 0, "0", false},
        {"list index kept inside", List({"Soft", "Hard"}), {7}, RangeRule::AsGiven, 0, "1", true},
        {"list index below", List({"Soft", "Hard"}), {-2}, RangeRule::Clamp, 0, "0", true},
        {"list without entries", List({}), {1}, RangeRule::AsGiven, 0, "0", false},
        {"a text takes no numbers", new VornalExposedPropertyString(), {1}, RangeRule::AsGiven, 0, "", false},
    };
    for (const auto& c : cases) {
        const double* values = c.values.begin();
        const char* why = WriteNumbers(*c.property, values, static_cast<int>(c.values.size()), c.rule, c.first);
        // A null reason means the write happened. EXPECT, unlike ASSERT, lets the loop go on to
        // the delete and the remaining rows after a failure.
        EXPECT_EQ(why == nullptr, c.written) << c.what << ": " << (why ? why : "written");
        EXPECT_EQ(Text(*c.property), c.after) << c.what;
        delete c.property;
    }
}

TEST(PropertyValues, WhatNothingOutsideWrites) {
    VornalExposedPropertyFloat readOut;
    readOut.valueCount = 1;
    // This flag alone makes the float a read-out, which refuses even a single number that would
    // fit.
    readOut.readable = 1;
    VornalExposedPropertyFloat generated;
    generated.valueCount = 16;
    // A non-zero array count marks the values as a generated list, refused even when one number is
    // meant for all sixteen.
    generated.arrayCount = 4;
    VornalExposedPropertyImage image;
    const double one = 1.0;
    EXPECT_STREQ(WriteNumbers(readOut, &one, 1, RangeRule::AsGiven), "a read-out: not set from outside");
    EXPECT_STREQ(WriteNumberToAll(generated, 1.0, RangeRule::AsGiven), "a generated list: not set from outside");
    EXPECT_NE(WriteText(image, "x", 1, LengthRule::Cut), nullptr);
    EXPECT_EQ(readOut.inlineValues[0], 0.0f);
    EXPECT_EQ(generated.inlineValues[0], 0.0f);
}

TEST(PropertyValues, EntriesAndTexts) {
    VornalExposedPropertyInt* mode = List({"Soft", "Hard", "Loud"});
    EXPECT_EQ(WriteEntryName(*mode, "Loud", 4), nullptr);
    EXPECT_EQ(mode->value, 2);
    // The whole name has to match: the first three letters of "Loud" select nothing, and the
    // earlier choice stays.
    EXPECT_STREQ(WriteEntryName(*mode, "Lou", 3), "no entry has that name");
    EXPECT_EQ(mode->value, 2);
    VornalExposedPropertyInt plain;
    EXPECT_NE(WriteEntryName(plain, "Soft", 4), nullptr);
    delete mode;

    VornalExposedPropertyString title;
    EXPECT_EQ(WriteText(title, "Night", 5, LengthRule::Refuse), nullptr);
    EXPECT_EQ(Text(title), "Night");
    // Too long: refused whole, or cut before the UTF-8 character the edge would split.
    std::string tooLong(kStringEditBufferSize - 2, 'a');
    // Two characters of two bytes each. After the run of 'a', one byte is left before the
    // terminator, half of the first character, so the cut drops it whole and keeps only the 'a's.
    tooLong += "\xC3\xA9\xC3\xA9";
    EXPECT_NE(WriteText(title, tooLong.data(), tooLong.size(), LengthRule::Refuse), nullptr);
    EXPECT_EQ(Text(title), "Night");
    EXPECT_EQ(WriteText(title, tooLong.data(), tooLong.size(), LengthRule::Cut), nullptr);
    EXPECT_EQ(Text(title), std::string(kStringEditBufferSize - 2, 'a'));

    // Saved texts say why they do not fit.
    VornalExposedPropertyFloat* offset = Floats(ExposedPropertyType::Float, 2, -1, 1);
    EXPECT_EQ(WriteValueText(*offset, "0.5, 4"), nullptr);  // saved values are not clamped
    EXPECT_EQ(Text(*offset), "0.5, 4");
    // The count has to match exactly here, whereas WriteNumbers accepts fewer numbers than there
    // are components.
    EXPECT_STREQ(WriteValueText(*offset, "0.5"), "not as many numbers as the property has values");
    // A saved text is not rounded, though WriteNumbers turns the number 2.5 into 3 for the same
    // type.
    EXPECT_STREQ(WriteValueText(plain, "2.5"), "not a whole number");
    EXPECT_EQ(Text(*offset), "0.5, 4");
    delete offset;
}
