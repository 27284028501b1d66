// The windows View opens each open clear of the others: the placement's
// arithmetic by a table, then the host's five show windows opened one after
// another, none covering another, with opaque backgrounds.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/HostApp.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"
#include "ui/HostUi.h"
#include "ui/WindowPlacement.h"

// Each row gives a wanted rectangle, the windows already open and the x and y expected back, all
// inside one 1000 x 600 area. The second test runs the same rule through real frames.
TEST(WindowPlacement, AWindowTakesItsPlaceTheFirstClearOneOrCascades) {
    const PlaceRect area{0, 0, 1000, 600};
    const struct {
        const char* what;
        PlaceRect wanted;
        std::vector<PlaceRect> open;
        float x, y;
    } cases[] = {
        {"nothing open: its usual place", {300, 100, 200, 100}, {}, 300, 100},
        {"its place is clear", {300, 100, 200, 100}, {{0, 0, 250, 600}}, 300, 100},
        {"kept inside the display", {900, 550, 200, 100}, {}, 800, 500},
        {"its place is taken: the first clear place, row by row", {300, 100, 200, 100}, {{0, 0, 600, 300}}, 600, 0},
        {"touching is not covering", {0, 0, 100, 100}, {{100, 0, 100, 100}}, 0, 0},
        // 600 x 500 taken of 1000 x 600: 200 x 100 fits nowhere clear, and covers least low on the right.
        {"nowhere clear: where it covers least", {100, 100, 500, 200}, {{0, 0, 600, 500}, {600, 0, 400, 300}}, 500, 400},
        {"nowhere clear: never a title bar when it need not", {0, 0, 1000, 300}, {{0, 0, 1000, 400}}, 0, 300},
    };
    for (const auto& c : cases) {
        // In the sixth row the 500 x 200 window lands at 500,400, where it covers 100 x 100 of the
        // first open window and none of the second, which ends at y 300.
        const PlaceRect placed = ClearPlace(c.wanted, c.open, area);
        // Whole-number inputs keep exact float comparison sound: 900 + 200 passes the right edge,
        // so x becomes 1000 - 200 = 800.
        EXPECT_EQ(placed.x, c.x) << c.what;
        EXPECT_EQ(placed.y, c.y) << c.what;
        EXPECT_EQ(placed.w, c.wanted.w) << c.what;
    }
}

TEST(WindowPlacement, TheShowWindowsOpenClearOfEachOtherAndOpaque) {
    TestHost test(1920, 1200);
    UiDriver ui(test);
    HostApp& host = test.host();
    ASSERT_TRUE(host.LoadBlock(TestBlockPath("recorder").c_str()));
    ui.Frame();
    bool* windows[] = {&host.ui->showOsc, &host.ui->showRemote, &host.ui->showAudio, &host.ui->showOutputs,
                       &host.ui->showCues};
    const char* names[] = {"OSC", "Remote", "Audio", "Outputs", "Cues"};
    for (bool* shown : windows) {
        *shown = true;
        // Frames run before the next flag is set, so that each window is already laid out when a
        // later one looks for room.
        for (int k = 0; k < 3; ++k) ui.Frame();
    }
    for (int i = 0; i < 5; ++i) {
        const ImGuiWindow* a = UiDriver::Window(names[i]);
        // A missing window ends the test here, before it is dereferenced; `b` below needs no
        // check, as an earlier turn has passed its name.
        ASSERT_NE(a, nullptr) << names[i];
        // Comparing only with earlier names takes each pair once, 10 for five windows.
        for (int k = 0; k < i; ++k) {
            const ImGuiWindow* b = UiDriver::Window(names[k]);
            EXPECT_FALSE(Overlaps({a->Pos.x, a->Pos.y, a->Size.x, a->Size.y}, {b->Pos.x, b->Pos.y, b->Size.x, b->Size.y}))
                << names[i] << " at " << a->Pos.x << "," << a->Pos.y << " " << a->Size.x << "x" << a->Size.y << " covers "
                << names[k] << " at " << b->Pos.x << "," << b->Pos.y << " " << b->Size.x << "x" << b->Size.y;
        }
    }
    // One overlap often follows from another window's place, so a failure prints the whole layout.
    if (HasFailure())
        for (const char* name : names) {
            const ImGuiWindow* w = UiDriver::Window(name);
            std::printf("%s at %g,%g %gx%g\n", name, w->Pos.x, w->Pos.y, w->Size.x, w->Size.y);
        }
    // `w` is the colour's alpha, where 1 is fully opaque.
    EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].w, 1.0f);
}
