/*
 * Checks how the bytes of a 512-channel DMX universe become property values. Each case shapes a
 * property, writes bytes at the start channel plus the property's offset, and calls DriveFromDmx,
 * which either sets the value or reports why it did not. Floats are scaled over a range, while
 * integers and list entries take the channel number itself. Channels are 1-based throughout, and a
 * property counts as outside as soon as one of its channels lies past 512.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dmx/DmxMapping.h"

namespace {
struct Universe {
    std::uint8_t c[512] = {};
    // Channel 1 lands in c[0], so Set(104, {200}) writes c[103]. Values are cut to a byte, and the
    // caller must keep the last one at or below channel 512.
    void Set(int channel, std::vector<int> values) {  // channel: 1-based
        for (std::size_t i = 0; i < values.size(); ++i) c[channel - 1 + i] = static_cast<std::uint8_t>(values[i]);
    }
};

// An offset of 0 puts the property on the start channel itself; -1 leaves it without channels.
// Wide makes each value take two channels.
void Shape(VornalExposedPropertyFloat& f, ExposedPropertyType type, int values, float lo, float hi, int offset,
           bool wide) {
    f.type = TypeCode(type);
    f.valueCount = values;
    f.rangeMin = lo;
    f.rangeMax = hi;
    f.dmxOffset = offset;
    f.dmx16Bit = wide ? 1 : 0;
}
}  // namespace

TEST(DmxMapping, FloatsScaleOverTheirRangeColoursOverZeroToOne) {
    struct Case {
        std::string what;
        ExposedPropertyType type;
        int values;
        // Colour ignores these limits: with a range of 0 to 100, a byte of 255 still gives 1, not
        // 100.
        float lo, hi;
        int offset;
        bool wide;
        int start;
        std::vector<int> channels;  // from the property's first channel
        std::vector<float> want;
    } cases[] = {
        {"8-bit, the minimum", ExposedPropertyType::Float, 1, -2.0f, 6.0f, 0, false, 1, {0}, {-2.0f}},
        {"8-bit, the maximum", ExposedPropertyType::Float, 1, -2.0f, 6.0f, 0, false, 1, {255}, {6.0f}},
        {"8-bit, between", ExposedPropertyType::Float, 1, 0.0f, 255.0f, 3, false, 10, {128}, {128.0f}},
        {"16-bit, coarse then fine", ExposedPropertyType::Float, 1, 0.0f, 65535.0f, 0, true, 1, {1, 2}, {258.0f}},
        {"16-bit, the maximum", ExposedPropertyType::Float, 1, 0.0f, 10.0f, 0, true, 1, {255, 255}, {10.0f}},
        {"float3, one channel a value", ExposedPropertyType::Float, 3, 0.0f, 255.0f, 0, false, 1, {1, 2, 3}, {1, 2, 3}},
        {"colour over 0..1 whatever its range", ExposedPropertyType::Colour, 4, 0.0f, 100.0f, 0, false, 1,
         {255, 0, 255, 0}, {1, 0, 1, 0}},
        {"posquat, 16-bit", ExposedPropertyType::PosQuat, 7, 0.0f, 65535.0f, 0, true, 1,
         {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7}, {1, 2, 3, 4, 5, 6, 7}},
        {"cameraparams ending on channel 512", ExposedPropertyType::CameraParams, 13, 0.0f, 255.0f, 13, false, 487,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VornalExposedPropertyFloat f;
        Shape(f, c.type, c.values, c.lo, c.hi, c.offset, c.wide);
        Universe u;
        // Start and offset add up: 487 + 13 = 500, so thirteen camera values fill channels 500 to
        // 512 exactly.
        u.Set(c.start + c.offset, c.channels);
        // A 16-bit property needs twice the channels, so seven posquat values take 14.
        EXPECT_EQ(DmxChannelCount(f), c.values * (c.wide ? 2 : 1));
        ASSERT_EQ(DriveFromDmx(f, u.c, c.start), DmxDrive::Driven);
        // The expected value is lo + raw / max * (hi - lo), with max 255 or 65535. The pair {1, 2}
        // reads coarse first, 1 * 256 + 2 = 258, and stays 258 over a range of 0 to 65535.
        for (int k = 0; k < c.values; ++k) EXPECT_FLOAT_EQ(f.Values()[k], c.want[k]) << "value " << k;
    }
}

TEST(DmxMapping, IntegersAndListsTakeTheChannelValueClamped) {
    struct Case {
        std::string what;
        ExposedPropertyType type;
        // Zero marks a plain integer, which has no list to clamp to.
        int entries;
        bool wide;
        std::vector<int> channels;
        int want;
    } cases[] = {
        {"int, 8-bit", ExposedPropertyType::Int, 0, false, {200}, 200},
        {"int, 16-bit", ExposedPropertyType::Int, 0, true, {3, 232}, 1000},
        {"enum within its entries", ExposedPropertyType::Enum, 3, false, {2}, 2},
        {"enum past its last entry", ExposedPropertyType::Enum, 3, false, {200}, 2},
        {"resource, 16-bit past its last entry", ExposedPropertyType::Resource, 5, true, {1, 0}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VornalExposedPropertyInt n;
        n.type = TypeCode(c.type);
        // The number of names sets the upper limit. With three entries a byte of 200 becomes index
        // 2; with five, the pair {1, 0} reads as 256 and becomes 4.
        for (int e = 0; e < c.entries; ++e) n.enums.push_back("entry " + std::to_string(e));
        n.dmxOffset = 4;
        n.dmx16Bit = c.wide ? 1 : 0;
        Universe u;
        u.Set(100 + 4, c.channels);
        ASSERT_EQ(DriveFromDmx(n, u.c, 100), DmxDrive::Driven);
        // No range scaling here: {3, 232} is 3 * 256 + 232 = 1000 and is stored as such.
        EXPECT_EQ(n.value, c.want);
    }
}

TEST(DmxMapping, WhatIsNotDrivenAndWhatFallsOutside) {
    Universe u;
    // A non-zero fill, so channels that were read by mistake would leave a visible value.
    std::memset(u.c, 77, sizeof u.c);
    VornalExposedPropertyFloat off;
    Shape(off, ExposedPropertyType::Float, 1, 0, 1, -1, false);
    EXPECT_EQ(DmxChannelCount(off), 0);
    EXPECT_EQ(DriveFromDmx(off, u.c, 1), DmxDrive::NotDriven);
    VornalExposedPropertyFloat list;
    Shape(list, ExposedPropertyType::Matrix4x4, 16, 0, 1, 0, false);
    // The offset is valid, so being an array is what keeps this property from being driven.
    list.arrayCount = 2;
    EXPECT_EQ(DriveFromDmx(list, u.c, 1), DmxDrive::NotDriven);
    VornalExposedPropertyString text;
    EXPECT_EQ(DriveFromDmx(text, u.c, 1), DmxDrive::NotDriven);
    // With an offset but no entries there is no index to clamp to, so it is not driven.
    VornalExposedPropertyInt noEntries;
    noEntries.type = TypeCode(ExposedPropertyType::Enum);
    noEntries.dmxOffset = 0;
    EXPECT_EQ(DriveFromDmx(noEntries, u.c, 1), DmxDrive::NotDriven);

    // A 16-bit value on channels 511 and 512 fits; one channel further does not, and nothing is set.
    VornalExposedPropertyFloat wide;
    Shape(wide, ExposedPropertyType::Float, 1, 0, 1, 10, true);
    // 501 + 10 = 511, so the pair takes the last two channels; starting at 502 would need channel
    // 513.
    EXPECT_EQ(DriveFromDmx(wide, u.c, 501), DmxDrive::Driven);
    // A marker value: the Outside result must leave it as it is.
    wide.Values()[0] = 0.5f;
    EXPECT_EQ(DriveFromDmx(wide, u.c, 502), DmxDrive::Outside);
    EXPECT_EQ(wide.Values()[0], 0.5f);
    VornalExposedPropertyFloat colour;
    Shape(colour, ExposedPropertyType::Colour, 4, 0, 1, 508, false);
    // Four values from 1 + 508 = 509 end on 512; one start channel later the fourth falls on 513,
    // and the whole colour is refused.
    EXPECT_EQ(DriveFromDmx(colour, u.c, 1), DmxDrive::Driven);
    EXPECT_EQ(DriveFromDmx(colour, u.c, 2), DmxDrive::Outside);
    // A careless offset does not wrap around into the universe.
    VornalExposedPropertyInt far;
    // The largest 32-bit int: adding the start channel in that type would overflow.
    far.dmxOffset = 2147483647;
    EXPECT_EQ(DriveFromDmx(far, u.c, 512), DmxDrive::Outside);
}
