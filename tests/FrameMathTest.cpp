/*
 * Checks the arithmetic behind a frame with plain numbers, without a window or a graphics device.
 * The first tests cover time: frame durations are averaged into a rate, and FrameDelta turns that
 * rate into the clock's step. The later ones cover space: a tile area comes from the whole back
 * buffer or from what the panels leave free, PlaceTile lays numbered tiles out in it, and TileAt
 * maps a point back to a tile number. PlaceTile and TileAt must be given the same tile size and
 * area to agree.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/FrameMath.h"

TEST(FrameMath, DeltaIsTheAveragedFramePeriod) {
    EXPECT_DOUBLE_EQ(FrameDelta(50.0f), 0.02);
    // The comparison is at double precision, so the reciprocal has to be taken in double: a float
    // 1/60 would be too far off to pass.
    EXPECT_DOUBLE_EQ(FrameDelta(60.0f), 1.0 / 60.0);
    // Before Dear ImGui has measured a frame the rate is 0: the clock must not become infinite.
    EXPECT_EQ(FrameDelta(0.0f), 0.0);
    // A negative rate would run the clock backwards and a NaN would stay in the accumulated time
    // for good, so both must give a step of exactly 0.
    EXPECT_EQ(FrameDelta(-1.0f), 0.0);
    EXPECT_EQ(FrameDelta(std::numeric_limits<float>::quiet_NaN()), 0.0);
    EXPECT_EQ(FrameDelta(std::numeric_limits<float>::infinity()), 0.0);
}

TEST(FrameMath, TimeSpentNotMakingFramesIsLeftOutOfTheAverage) {
    // The second argument is the stalled time in seconds, which is taken off the measured frame
    // time. With nothing to take off, 0.02 comes back unchanged.
    EXPECT_FLOAT_EQ(FrameTimeWithoutStalls(0.02f, 0.0, false), 0.02f);
    EXPECT_NEAR(FrameTimeWithoutStalls(3.005f, 3.0, false), 0.005f, 1e-6f);  // a 3 s load in a 5 ms frame
    EXPECT_FLOAT_EQ(FrameTimeWithoutStalls(8.0f, 0.0, true), 1.0f / 60.0f);  // the start, in the first frame
    // Plain subtraction would give 0.001 - 0.5 = -0.499, and a negative frame time would spoil the
    // average.
    EXPECT_GT(FrameTimeWithoutStalls(0.001f, 0.5, false), 0.0f);            // never 0: a stall from the frame before
}

// Slow first frames on a busy machine, then about 20 frames a second: the
// clock, stepping each frame by the rate averaged so far, keeps to the time
// the frames took over every 1.5 s from the fourth frame on.
TEST(FrameMath, SlowFirstFramesDoNotRaceTheClock) {
    constexpr int kWindow = 120;
    std::vector<float> frames = {1.0f / 60.0f, 0.31f, 0.25f, 0.17f, 0.07f};
    // Alternating 0.06 and 0.04 averages 0.05 s. With 305 frames in all, the 120-entry window
    // fills and then wraps, so both branches below are exercised.
    for (int i = 0; i < 300; ++i) frames.push_back(i % 2 ? 0.04f : 0.06f);
    std::vector<double> clock = {0.0}, wall = {0.0};
    float window[kWindow];
    for (std::size_t n = 0; n < frames.size(); ++n) {
        // The window is a ring: from the 121st frame on, each new duration overwrites the oldest
        // one.
        window[n % kWindow] = frames[n];
        const int seen = static_cast<int>(std::min<std::size_t>(n + 1, kWindow));
        float rate = 0.0f;
        if (seen < kWindow) {
            rate = FramerateWhileWindowFills(window, seen, kWindow);
        } else {
            double sum = 0.0;
            for (float f : window) sum += f;
            rate = static_cast<float>(kWindow / sum);  // Dear ImGui's own, once full
        }
        clock.push_back(clock.back() + FrameDelta(rate));
        // The step just taken covers the time until the next frame, so it is set against frames[n
        // + 1], not frames[n]. After the last frame there is nothing to compare with and wall time
        // stands still.
        wall.push_back(wall.back() + (n + 1 < frames.size() ? frames[n + 1] : 0.0f));
    }
    // Index 4 is where the slow frames, 0.8 s together, are over. Each span grows to at least 1.5
    // s, about 30 frames, and the next starts where it ended; a shorter remainder ends the loop
    // unchecked.
    for (std::size_t a = 4, b = 4; a + 1 < wall.size(); a = b) {
        while (b + 1 < wall.size() && wall[b] - wall[a] < 1.5) ++b;
        if (wall[b] - wall[a] < 1.5) break;
        const double rate = (clock[b] - clock[a]) / (wall[b] - wall[a]);
        EXPECT_GT(rate, 0.85) << "from frame " << a;
        EXPECT_LT(rate, 1.2) << "from frame " << a;
    }
}

TEST(FrameMath, AFillingWindowAtAnEvenRateIsThatRate) {
    // A plain average would give 5 / 0.0967 = 51.7, outside the tolerance, so the first entry must
    // hardly count while the window fills. The other four alone give 4 / 0.08 = 50.
    const float even[5] = {1.0f / 60.0f, 0.02f, 0.02f, 0.02f, 0.02f};
    EXPECT_NEAR(FramerateWhileWindowFills(even, 5, 120), 50.0f, 0.5f);
    const float first[1] = {1.0f / 60.0f};
    EXPECT_NEAR(FramerateWhileWindowFills(first, 1, 120), 60.0f, 1e-3f);
    float full[4] = {0.01f, 0.02f, 0.03f, 0.04f};
    EXPECT_NEAR(FramerateWhileWindowFills(full, 4, 4), 40.0f, 1e-3f);  // full: the plain average
    // No samples must give 0 rather than a division by zero, and FrameDelta in turn makes that a
    // step of 0.
    EXPECT_EQ(FramerateWhileWindowFills(full, 0, 4), 0.0f);
}

TEST(FrameMath, ImageSourceColourFollowsTheClock) {
    float c[4];
    ImageSourceColour(0.0, c);
    EXPECT_NEAR(c[0], 0.5f, 1e-4);
    EXPECT_NEAR(c[1], 0.8917f, 1e-4);
    EXPECT_NEAR(c[2], 0.5993f, 1e-4);
    EXPECT_EQ(c[3], 1.0f);
    const double twoPi = 6.283185307179586;
    float later[4];
    ImageSourceColour(twoPi, later);
    EXPECT_NEAR(later[0], c[0], 1e-4);  // red repeats every 2 pi seconds
    // A step of 0.37 does not divide the 2 pi period evenly, so successive periods are sampled at
    // different points. A NaN would fail the range check as well.
    for (double t = 0; t < 100; t += 0.37) {
        ImageSourceColour(t, c);
        for (float v : c) EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << t;
    }
}

// Column is index % 2 and row is index / 2, each multiplied by the tile size. Tile 3 at 400x300
// starts at (400, 300), which leaves 640 - 400 = 240 by 480 - 300 = 180 pixels of it.
TEST(FrameMath, TilesFillTwoColumnsAndStayInsideTheBackBuffer) {
    struct Case {
        int index, tileW, tileH;
        unsigned bbW, bbH;
        bool placed;
        TileCopy expected;
    } cases[] = {
        {0, 320, 240, 640, 480, true, {0, 0, 320, 240}},
        {1, 320, 240, 640, 480, true, {320, 0, 320, 240}},
        {2, 320, 240, 640, 480, true, {0, 240, 320, 240}},
        {3, 320, 240, 640, 480, true, {320, 240, 320, 240}},
        {4, 320, 240, 640, 480, false, {}},          // a fifth tile lies below the back buffer
        {1, 320, 240, 641, 481, true, {320, 0, 320, 240}},
        {1, 400, 300, 640, 480, true, {400, 0, 240, 300}},  // clipped on the right
        {3, 400, 300, 640, 480, true, {400, 300, 240, 180}},
        {1, 700, 100, 640, 480, false, {}},
        {0, 100, 100, 0, 0, false, {}},              // minimised window
        {0, 0, 100, 640, 480, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.index << " " << c.tileW << "x" << c.tileH << " in " << c.bbW << "x"
                                          << c.bbH);
        TileCopy copy = {};
        ASSERT_EQ(PlaceTile(c.index, c.tileW, c.tileH, WholeBackBuffer(c.bbW, c.bbH), &copy), c.placed);
        if (!c.placed) continue;
        EXPECT_EQ(copy.dstX, c.expected.dstX);
        EXPECT_EQ(copy.dstY, c.expected.dstY);
        EXPECT_EQ(copy.width, c.expected.width);
        EXPECT_EQ(copy.height, c.expected.height);
    }
}

TEST(FrameMath, TilesInTheAreaThePanelsLeaveFree) {
    // The instance window ends at x 400.5, so the first whole pixel beside it is 401. That leaves
    // 1280 - 401 = 879 pixels, room for two 300-pixel tiles, and below y 300 there are 720 - 300 =
    // 420 rows.
    const PanelRect properties = {10, 10, 810, 300}, instance = {10, 320, 400.5f, 600};
    const struct Case {
        const char* what;
        std::vector<PanelRect> panels;
        std::uint32_t bbW, bbH;
        TileArea expected;
    } cases[] = {
        {"no panels: the whole back buffer, as many a row as fit", {}, 1280, 720, {0, 0, 1280, 720, 4}},
        {"below the Properties window and right of the instance window", {properties, instance}, 1280, 720,
         {401, 300, 879, 420, 2}},
        {"a panel over everything", {{-5, -5, 2000, 2000}}, 1280, 720, {0, 0, 0, 0, 1}},
        {"a panel partly off the back buffer", {{-100, -100, 640, 200}}, 1280, 720, {0, 200, 1280, 520, 4}},
        {"a panel wholly off it", {{1300, 0, 1500, 100}}, 1280, 720, {0, 0, 1280, 720, 4}},
        {"too narrow for one tile: one a row, clipped", {{200, 0, 1280, 720}}, 1280, 720, {0, 0, 200, 720, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TileArea a = FreeTileArea(c.panels.data(), static_cast<int>(c.panels.size()), c.bbW, c.bbH, 300);
        EXPECT_EQ(a.x, c.expected.x);
        EXPECT_EQ(a.y, c.expected.y);
        EXPECT_EQ(a.width, c.expected.width);
        EXPECT_EQ(a.height, c.expected.height);
        EXPECT_EQ(a.columns, c.expected.columns);
    }
    // Placed in that area, no tile pixel lies under either window; the third
    // tile starts the second row and is cut at the area's bottom.
    const PanelRect both[] = {properties, instance};
    const TileArea area = FreeTileArea(both, 2, 1280, 720, 300);
    TileCopy third = {};
    ASSERT_TRUE(PlaceTile(2, 300, 250, area, &third));
    EXPECT_EQ(third.dstX, 401u);
    EXPECT_EQ(third.dstY, 550u);
    EXPECT_EQ(third.height, 170u);
    for (int i = 0; i < 4; ++i) {
        TileCopy t = {};
        if (!PlaceTile(i, 300, 250, area, &t)) continue;
        // Two rectangles are apart as soon as one lies fully to the left, right, top or bottom of
        // the other; touching edges are allowed.
        for (const PanelRect& p : both)
            EXPECT_TRUE(float(t.dstX + t.width) <= p.left || float(t.dstX) >= p.right ||
                        float(t.dstY + t.height) <= p.top || float(t.dstY) >= p.bottom)
                << "tile " << i;
    }
    EXPECT_EQ(TileAt(402, 301, 3, 300, 250, area), 0);
    EXPECT_EQ(TileAt(100, 100, 3, 300, 250, area), -1);
    TileCopy none = {};
    // The panel that covers everything leaves a 0x0 area, in which even the first tile must be
    // refused.
    EXPECT_FALSE(PlaceTile(0, 300, 250, FreeTileArea(cases[2].panels.data(), 1, 1280, 720, 300), &none));
}

TEST(FrameMath, TheTileUnderAPointAndAPictureFittedToAnArea) {
    // Five 100x50 tiles in a 250x120 back buffer: the fifth is cut at the bottom.
    const struct {
        float x, y;
        int tile;
    } points[] = {{0, 0, 0},     {99.5f, 49.5f, 0}, {100, 0, 1},    {150, 20, 1},  {10, 60, 2}, {150, 60, 3},
                  {10, 119, 4},  {150, 110, -1},    {210, 10, -1},  {10, 120, -1}, {-1, 10, -1}};
    // Left and top edges belong to a tile, right and bottom edges to the next one. Point (150,
    // 110) falls on slot 5, which has no tile, and (210, 10) is past the second column and must
    // not wrap to the next row. At x = -1, truncating -0.01 to 0 would wrongly hit tile 0.
    for (const auto& p : points) EXPECT_EQ(TileAt(p.x, p.y, 5, 100, 50, WholeBackBuffer(250, 120)), p.tile) << p.x << "," << p.y;

    // The smaller of the two scales wins: min(1000 / 200, 1000 / 100) = 5 gives 1000x500, and the
    // spare 500 rows are split evenly, hence y = 250.
    const FittedRect wide = FitKeepingAspect(200, 100, 1000, 1000);
    EXPECT_FLOAT_EQ(wide.width, 1000);
    EXPECT_FLOAT_EQ(wide.height, 500);
    EXPECT_FLOAT_EQ(wide.y, 250);
    const FittedRect tall = FitKeepingAspect(100, 200, 1000, 500);
    EXPECT_FLOAT_EQ(tall.width, 250);
    EXPECT_FLOAT_EQ(tall.x, 375);
    EXPECT_FLOAT_EQ(FitKeepingAspect(0, 10, 100, 100).width, 0);
}
