// The Timings window on a real device: a block that busy-waits 3 ms in its
// render and one that copies its target many times show up in the figures
// read back from what the window drew; closed, it issues no query.
#include <cstdlib>
#include <regex>

#include <gtest/gtest.h>

#include "gfx/GpuTimingRing.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "platform/TextConversion.h"
#include "ui/HostUi.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/UiDriver.h"

namespace {
// The numbers of the Timings table's row for a block, after its name.
std::vector<double> RowNumbers(const std::string& shown, const std::string& block) {
    std::vector<double> numbers;
    std::size_t at = 0;
    // The table's row is the one where the name is followed by figures.
    while ((at = shown.find(block, at)) != std::string::npos) {
        const std::size_t end = shown.find('\n', at);
        const std::string rest = shown.substr(at + block.size(), end - at - block.size());
        const std::regex number("[0-9]+(\\.[0-9]+)?");
        numbers.clear();
        for (auto it = std::sregex_iterator(rest.begin(), rest.end(), number); it != std::sregex_iterator(); ++it)
            numbers.push_back(std::atof(it->str().c_str()));
        if (numbers.size() == 14) return numbers;
        at = end;
    }
    return {};
}

// A copy of the recorder under a name of the test's own, in the temporary folder.
std::string RecorderCopy(const char* name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::string path = WideToUtf8(temp) + name;
    CopyFileW(Utf8ToWide(TestBlockPath("recorder")).c_str(), Utf8ToWide(path).c_str(), FALSE);
    return path;
}
}  // namespace

TEST(Timings, TheWindowShowsWhatEachInstanceCostsAndClosedItQueriesNothing) {
    const std::string heavy = RecorderCopy("tavrin-gpu-heavy.qvbdll");

    TestHost test{1900, 1000};
    UiDriver ui{test};
    HostApp& host = test.host();
    ASSERT_TRUE(host.LoadBlock(TestBlockPath("recorder").c_str()));
    ASSERT_TRUE(host.LoadBlock(heavy.c_str()));
    Recorder busy(host.modules[0]->library), clears(host.modules[1]->library);
    busy.SetResult("render-busy-us", 3000);
    clears.SetResult("render-copies", 50);

    // Never opened: no queries of its own at all.
    for (int i = 0; i < 5; ++i) ui.Frame();
    EXPECT_EQ(host.timings.Ring(), nullptr);

    host.ui->showTimings = true;
    const ULONGLONG end = GetTickCount64() + 1500;
    while (GetTickCount64() < end) ui.Frame();
    const std::vector<double> cpuBound = RowNumbers(ui.Shown(), "recorder.qvbdll");
    const std::vector<double> gpuBound = RowNumbers(ui.Shown(), "tavrin-gpu-heavy.qvbdll");
    ASSERT_EQ(cpuBound.size(), 14u) << ui.Shown();
    ASSERT_EQ(gpuBound.size(), 14u) << ui.Shown();
    // Render CPU: last / average / peak; then pump (Tavrin, block), GPU, counts.
    EXPECT_GE(cpuBound[1], 3.0) << ui.Shown();
    EXPECT_LT(cpuBound[1], 8.0) << ui.Shown();
    EXPECT_LT(gpuBound[1], 2.0) << ui.Shown();
    EXPECT_GT(gpuBound[10], 1.0) << ui.Shown();
    EXPECT_GT(gpuBound[10], 4 * cpuBound[10]) << ui.Shown();
    EXPECT_TRUE(ui.Shows("Frame, CPU")) << ui.Shown();

    host.ui->showTimings = false;
    ui.Frame();
    const std::uint64_t issued = host.timings.Ring()->Issued();
    for (int i = 0; i < 5; ++i) ui.Frame();
    EXPECT_EQ(host.timings.Ring()->Issued(), issued);
}

// At its first size the window shows every column whole, the last included.
TEST(Timings, TheLastColumnIsWholeAtTheWindowsFirstSize) {
    const std::string named = RecorderCopy("tavrin-timings-column-test.qvbdll");
    TestHost test{1900, 1000};
    UiDriver ui{test};
    ASSERT_TRUE(test.host().LoadBlock(named.c_str()));
    test.host().ui->showTimings = true;
    for (int i = 0; i < 5; ++i) ui.Frame();
    ImGuiWindow* window = UiDriver::Window("Timings");
    ASSERT_NE(window, nullptr);
    float x = 0, y = 0;
    ASSERT_TRUE(ui.FindText("GPU over", &x, &y)) << ui.Shown() << window->Pos.x << " " << window->Size.x;
    EXPECT_LT(x + ImGui::CalcTextSize("GPU over").x / 2, window->Pos.x + window->Size.x);
}
