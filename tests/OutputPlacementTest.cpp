// Output windows' arithmetic without a window: where a picture goes on a
// monitor for each fit (odd sizes, pictures larger than the monitor), which
// monitor an output is on once the list changes or loses it (what Xvfb cannot
// show), and what --output WHAT@MONITOR accepts.
#include <gtest/gtest.h>

#include "outputs/OutputPlacement.h"
#include "outputs/Monitors.h"
#include "outputs/OutputSettings.h"
#include "outputs/TestCard.h"

TEST(OutputPlacement, EachFitPlacesThePictureOnWholePixels) {
    using F = OutputFit;
    const struct {
        int w, h, tw, th;
        OutputFit fit;
        PixelRect want;
    } cases[] = {
        {1920, 1080, 1280, 720, F::Fit, {0, 0, 1280, 720}},
        {3840, 2160, 1920, 1080, F::Fit, {0, 0, 1920, 1080}},     // the same shape: exact
        {1920, 1080, 1280, 1024, F::Fit, {0, 152, 1280, 720}},    // letterboxed
        {1080, 1920, 1920, 1080, F::Fit, {656, 0, 608, 1080}},    // pillarboxed, 607.5 rounded
        {1920, 1080, 1280, 1024, F::Fill, {-270, 0, 1820, 1024}}, // the sides hang off
        {1000, 1000, 1280, 720, F::Fill, {0, -280, 1280, 1280}},
        {640, 480, 1280, 720, F::Stretch, {0, 0, 1280, 720}},
        {101, 51, 1280, 720, F::OneToOne, {589, 334, 101, 51}},   // the odd pixel right and below
        {1280, 720, 1280, 720, F::OneToOne, {0, 0, 1280, 720}},
        {1921, 1081, 1280, 720, F::OneToOne, {-321, -181, 1921, 1081}},  // larger: centred, rounded down
        {0, 1080, 1280, 720, F::Fit, {0, 0, 0, 0}},
        {1920, 1080, 0, 720, F::OneToOne, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const PixelRect r = PlacePicture(c.w, c.h, c.tw, c.th, c.fit);
        EXPECT_TRUE(r == c.want) << c.w << "x" << c.h << " on " << c.tw << "x" << c.th << " " << OutputFitKey(c.fit) << ": "
                                 << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
    for (OutputFit fit : {F::Fit, F::Fill, F::Stretch, F::OneToOne}) {
        OutputFit back = F::Fit;
        EXPECT_TRUE(OutputFitFromKey(OutputFitKey(fit), &back) && back == fit) << OutputFitKey(fit);
    }
    OutputFit unknown = F::Fill;
    EXPECT_FALSE(OutputFitFromKey("zoom", &unknown));
}

TEST(OutputPlacement, AnOutputFollowsItsMonitorOrGoesToThePrimary) {
    const MonitorInfo one{"\\\\.\\DISPLAY1", 0, 0, 1920, 1080, true}, two{"\\\\.\\DISPLAY2", 1920, 0, 1280, 720, false},
        three{"\\\\.\\DISPLAY3", -1280, 0, 1280, 1024, false};
    const struct {
        std::vector<MonitorInfo> monitors;
        const char* name;
        int number, want;
        bool moved;
    } cases[] = {
        {{one, two}, "\\\\.\\DISPLAY2", 2, 1, false},
        {{two, one}, "\\\\.\\DISPLAY2", 2, 0, false},          // listed in another order: followed by name
        {{one, three}, "\\\\.\\DISPLAY2", 2, 0, true},         // gone: to the primary
        {{three, one}, "\\\\.\\DISPLAY2", 1, 1, true},         // the primary wherever it is listed
        {{one, two}, "", 2, 1, false},                          // a session's number
        {{one, two}, "", 3, 0, true},                           // a number past the list
        {{two, three}, "\\\\.\\DISPLAY1", 1, 0, true},          // no primary: the first
        {{}, "", 1, -1, true},
    };
    for (const auto& c : cases) {
        bool moved = false;
        EXPECT_EQ(MonitorForOutput(c.monitors, c.name, c.number, &moved), c.want) << c.name << " " << c.number;
        if (c.want >= 0) {
            EXPECT_EQ(moved, c.moved) << c.name << " " << c.number;
        }
    }
}

TEST(OutputPlacement, OutputTargetsAreReadOrRefusedWithWhy) {
    using K = OutputTarget::Kind;
    const struct {
        const char* text;
        bool ok;
        K kind;
        int instance, monitor;
    } cases[] = {
        {"0@2", true, K::Instance, 0, 2},   {"12@1", true, K::Instance, 12, 1}, {"tiles@1", true, K::Tiles, 0, 1},
        {"testcard@2", true, K::TestCard, 0, 2}, {"0", false, K::Instance, 0, 0}, {"0@0", false, K::Instance, 0, 0},
        {"x@1", false, K::Instance, 0, 0},  {"0@1@2", false, K::Instance, 0, 0}, {"@1", false, K::Instance, 0, 0},
        {"0@", false, K::Instance, 0, 0},   {"-1@1", false, K::Instance, 0, 0}, {"0@99", false, K::Instance, 0, 0},
    };
    for (const auto& c : cases) {
        OutputTarget t;
        std::string why;
        ASSERT_EQ(ParseOutputTarget(c.text, &t, &why), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(t.kind, c.kind) << c.text;
            EXPECT_EQ(t.instance, c.instance) << c.text;
            EXPECT_EQ(t.monitor, c.monitor) << c.text;
        } else {
            EXPECT_FALSE(why.empty()) << c.text;
        }
    }
}

// The test card at 1280 x 720: its grid lines on the pixels they name and
// nowhere else along a row of the grid's cells, the bars' colours across
// the middle, and text (the resolution and the name) drawn above them.
TEST(TestCard, TheGridBarsAndTextFallWhereTheySay) {
    std::vector<std::uint8_t> card;
    ASSERT_TRUE(DrawTestCard(1280, 720, "Output 1", &card));
    ASSERT_EQ(card.size(), 1280u * 720 * 4);
    const auto pixel = [&](int x, int y) { return &card[(static_cast<std::size_t>(y) * 1280 + x) * 4]; };
    const auto white = [&](int x, int y) { const std::uint8_t* p = pixel(x, y); return p[0] == 255 && p[1] == 255 && p[2] == 255; };
    EXPECT_EQ(TestCardGridLine(0, kTestCardColumns, 1280), 0);
    EXPECT_EQ(TestCardGridLine(1, kTestCardColumns, 1280), 80);  // 79.94
    EXPECT_EQ(TestCardGridLine(16, kTestCardColumns, 1280), 1279);
    EXPECT_EQ(TestCardGridLine(9, kTestCardRows, 720), 719);
    // Along y = 650 (inside the last row of cells, below the bars and the text) only the columns' lines are white.
    int lines = 0;
    for (int x = 0; x < 1280; ++x) {
        bool on = false;
        for (int k = 0; k <= kTestCardColumns; ++k) on = on || x == TestCardGridLine(k, kTestCardColumns, 1280);
        EXPECT_EQ(white(x, 650), on) << x;
        lines += on;
    }
    EXPECT_EQ(lines, 17);
    for (int k = 0; k <= kTestCardRows; ++k) EXPECT_TRUE(white(3, TestCardGridLine(k, kTestCardRows, 720))) << k;
    // The bars: yellow in the second eighth, blue in the seventh, at the card's middle row.
    const std::uint8_t* yellow = pixel(200, 360);
    EXPECT_TRUE(yellow[0] == 191 && yellow[1] == 191 && yellow[2] == 0);
    const std::uint8_t* blue = pixel(1000, 360);
    EXPECT_TRUE(blue[0] == 0 && blue[1] == 0 && blue[2] == 191);
    const auto onGrid = [](int x, int y) {
        for (int k = 0; k <= kTestCardColumns; ++k)
            if (x == TestCardGridLine(k, kTestCardColumns, 1280)) return true;
        for (int k = 0; k <= kTestCardRows; ++k)
            if (y == TestCardGridLine(k, kTestCardRows, 720)) return true;
        return false;
    };
    int text = 0;
    for (int y = 90; y < 288; ++y)
        for (int x = 300; x < 980; ++x) text += white(x, y) && !onGrid(x, y);
    EXPECT_GT(text, 500) << "no text in the card's top half";
    EXPECT_EQ(TestCardMarkerX(0, 1280, 720), 0);
    EXPECT_EQ(TestCardMarkerX(3, 1280, 720), 24);
    EXPECT_LT(TestCardMarkerX(1000, 1280, 720), 1280 - TestCardBandHeight(720));
}

// The monitors Wine reports on the test's display: at least one, exactly one
// primary, each with a size and a device name.
TEST(Monitors, WindowsListsThemWithOnePrimary) {
    const std::vector<MonitorInfo> monitors = ListMonitors();
    ASSERT_FALSE(monitors.empty());
    int primaries = 0;
    for (const MonitorInfo& m : monitors) {
        primaries += m.primary;
        EXPECT_GT(m.width, 0);
        EXPECT_GT(m.height, 0);
        EXPECT_FALSE(m.deviceName.empty());
    }
    EXPECT_EQ(primaries, 1);
}

// The counter stays beside the marker on the card, right of it while there
// is room, else left of it; its digits are drawn in ten cells.
TEST(TestCard, TheCounterStaysBesideTheMarkerOnTheCard) {
    const int band = TestCardBandHeight(720), cell = TestCardDigitWidth(720);
    EXPECT_EQ(band, 40);
    EXPECT_EQ(TestCardBandTop(720), 719 - 40);
    EXPECT_EQ(TestCardCounterX(0, 4, 1280, 720), band + band / 4);
    for (int x = 0; x + band <= 1280; x += 8) {
        const int at = TestCardCounterX(x, 6, 1280, 720);
        EXPECT_GE(at, 0) << x;
        EXPECT_LE(at + 6 * cell, 1280) << x;
        EXPECT_TRUE(at >= x + band || at + 6 * cell <= x) << "the counter is under the marker at " << x;
    }
    std::vector<std::uint8_t> digits;
    ASSERT_TRUE(DrawTestCardDigits(720, &digits));
    ASSERT_EQ(digits.size(), static_cast<std::size_t>(cell * 10 * band * 4));
    for (int d = 0; d < 10; ++d) {
        int lit = 0;
        for (int y = 0; y < band; ++y)
            for (int x = d * cell; x < (d + 1) * cell; ++x) lit += digits[(static_cast<std::size_t>(y) * cell * 10 + x) * 4] == 255;
        EXPECT_GT(lit, 20) << "digit " << d << " is empty";
    }
    EXPECT_FALSE(DrawTestCardDigits(40, &digits)) << "a card too small for a band has no counter";
}

// What sessions and the output command carry: read back as written, and
// each wrong shape refused with why.
TEST(OutputSettings, ListsAreReadBackOrRefusedWithWhy) {
    std::vector<OutputSettings> list(3);
    list[0].instance = 2;
    list[0].monitor = 2;
    list[1].show = OutputTarget::Kind::Tiles;
    list[1].fit = OutputFit::OneToOne;
    list[1].outputSize = true;
    list[2].show = OutputTarget::Kind::TestCard;
    list[2].monitor = 3;
    list[2].fit = OutputFit::Stretch;
    const std::string text = OutputsToText(list);
    EXPECT_EQ(text, R"([{"fit":"fit","monitor":2,"show":2},{"fit":"1:1","monitor":1,"outputSize":true,"show":"tiles"},)"
                    R"({"fit":"stretch","monitor":3,"show":"testcard"}])");
    std::vector<OutputSettings> read;
    std::string why;
    ASSERT_TRUE(OutputsFromText(text, &read, &why)) << why;
    EXPECT_TRUE(read == list);
    ASSERT_TRUE(OutputsFromText(R"([{"show": 0, "monitor": 1}])", &read, &why)) << why;
    EXPECT_EQ(read[0].fit, OutputFit::Fit) << "fit when none is said";

    const struct {
        const char* text;
        const char* why;
    } refused[] = {
        {"{}", "the outputs are a list"},
        {"[1]", "output 1 is not"},
        {R"([{"show": 0}])", "output 1 is not"},
        {R"([{"show": -1, "monitor": 1}])", "shows an instance's number"},
        {R"([{"show": 1.5, "monitor": 1}])", "shows an instance's number"},
        {R"([{"show": "grid", "monitor": 1}])", "shows an instance's number"},
        {R"([{"show": 0, "monitor": 0}])", "monitor is a number from 1"},
        {R"([{"show": 0, "monitor": "2"}])", "monitor is a number from 1"},
        {R"([{"show": 0, "monitor": 1, "fit": "zoom"}])", "fit is"},
        {R"([{"show": 0, "monitor": 1, "outputSize": 1}])", "outputSize is true or false"},
        {R"([{"show": 0, "monitor": 1}, {"show": 0, "monitor": 99}])", "output 2's monitor"},
        {"[", "not JSON"},
    };
    for (const auto& c : refused) {
        read = list;
        why.clear();
        EXPECT_FALSE(OutputsFromText(c.text, &read, &why)) << c.text;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
        EXPECT_TRUE(read == list) << "a refused list changed what was there: " << c.text;
    }
    std::string many = "[";
    for (std::size_t i = 0; i <= kMostOutputs; ++i) many += std::string(i ? "," : "") + R"({"show":0,"monitor":1})";
    EXPECT_FALSE(OutputsFromText(many + "]", &read, &why));
}
