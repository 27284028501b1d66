/*
 * Checks on literal data how a hexadecimal field is cut out of a device id string and how one
 * driver version is picked from a list of display devices, then that a zeroed adapter description
 * yields an empty version.
 */
#include <gtest/gtest.h>

#include "gfx/DriverVersion.h"

TEST(DriverVersion, HexFieldAfterATag) {
    struct Case {
        const char* ids;
        const char* tag;
        unsigned expected;
    } cases[] = {
        {"pci\\ven_10de&dev_1c03", "ven_", 0x10de}, {"pci\\ven_10de&dev_1c03", "dev_", 0x1c03},
        {"pci\\ven_10de", "ven_", 0x10de},         {"pci\\ven_10de", "dev_", 0},
        {"pci\\ven_10d", "ven_", 0},               {"pci\\ven_1g00", "ven_", 0x1000},
        {"pci\\VEN_ABCD", "VEN_", 0xabcd},         {"", "ven_", 0},
    };
    // The value is read from the four characters after the tag: three, as in ven_10d, give 0, and
    // a character that is no hex digit counts as 0, so 1g00 gives 0x1000.
    for (const Case& c : cases) EXPECT_EQ(HexFieldAfter(c.ids, c.tag), c.expected) << c.ids << " " << c.tag;
}

TEST(DriverVersion, ChoosesTheLastMatchingDeviceElseTheFirst) {
    using Devices = std::vector<DisplayDeviceProperties>;
    const DisplayDeviceProperties intel{"27.20.100.8681", "PCI\\VEN_8086&DEV_3E9B"};
    const DisplayDeviceProperties nvidia{"31.0.15.3623", "PCI\\VEN_10DE&DEV_1C03"};
    const DisplayDeviceProperties nvidiaAgain{"31.0.15.9999", "pci\\ven_10de&dev_1c03&subsys_1"};
    const DisplayDeviceProperties noVersion{"", "PCI\\VEN_10DE&DEV_1C03"};
    const DisplayDeviceProperties noId{"1.0", ""};
    struct Case {
        const char* what;
        Devices devices;
        const char* expected;
    } cases[] = {
        {"match", {intel, nvidia}, "31.0.15.3623"},
        {"later match wins", {nvidia, intel, nvidiaAgain}, "31.0.15.9999"},
        {"no match: first device", {intel, intel}, "27.20.100.8681"},
        {"no devices", {}, ""},
        {"a device without a version", {nvidia, noVersion}, ""},
        {"a device without an id", {nvidia, noId}, ""},
        {"first device without a version", {noVersion, nvidia}, ""},
    };
    // Ids match whatever their letter case. A device with no version or no id empties the answer
    // even when another device matches, as the last three rows show.
    for (const Case& c : cases) EXPECT_EQ(ChooseDriverVersion(c.devices, 0x10de, 0x1c03), c.expected) << c.what;
}

TEST(DriverVersion, ADisplayDeviceWithoutAVersionGivesNoVersion) {
    // The display device Wine lists has no driver version property.
    DXGI_ADAPTER_DESC1 desc = {};
    EXPECT_EQ(GetDriverVersion(desc), "");
}
