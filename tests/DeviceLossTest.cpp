// A lost Direct3D device, survived: the loss is injected at the device layer
// (a software rasteriser cannot be made to reset), on a real device, with two
// libraries whose instances must come back on a new device as they were.
#include <gtest/gtest.h>

#include "gfx/D3D11Renderer.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/UiDriver.h"

namespace {
VornalExposedPropertyFloat& FloatProperty(BlockInstance& instance, const char* id) {
    return *static_cast<VornalExposedPropertyFloat*>(FindProperty(instance, id));
}

struct DeviceLoss : ::testing::Test {
    TestHost test{960, 720};
    UiDriver ui{test};
    HostApp& host() { return test.host(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ui.Frame();
    }
    int RecorderRenders(std::size_t module = 1) {
        return static_cast<int>(
            Calls(Recorder(host().modules[module]->library).Log(), "MorvaneRenderFrameToRenderTarget").size());
    }
};
}  // namespace

TEST_F(DeviceLoss, BothLibrariesComeBackOnANewDeviceWithTheirValuesAndTheOldDeviceIsLetGo) {
    ASSERT_TRUE(host().LoadBlock(TestBlockPath("demo_scene").c_str()));
    ASSERT_TRUE(host().LoadBlock(TestBlockPath("recorder").c_str()));
    Frames(2);
    BlockInstance& demo = *host().instances[0];
    FloatProperty(demo, "spin").Values()[0] = 2.25f;
    demo.layerProperty->value = 1;
    host().outputWidth = 300;
    host().outputHeight = 200;
    Frames(2);
    ASSERT_EQ(demo.currentLayer->index, 1);

    ID3D11Device* old = host().renderer->device;
    old->AddRef();
    // Each instance's render is followed by one check: the second check of
    // the next frame is the recorder's.
    host().renderer->InjectRemoval(DXGI_ERROR_DEVICE_HUNG, 2);
    Frames(2);  // the frame that finds the loss, then the one that survives it

    ASSERT_NE(host().renderer->device, old);
    // Everything made on the old device is gone: this test's reference was the last.
    EXPECT_EQ(old->Release(), 0u);
    ASSERT_EQ(host().modules.size(), 2u);
    ASSERT_EQ(host().instances.size(), 2u);
    for (BlockModule* module : host().modules) EXPECT_FALSE(module->faulted) << module->faultLine;

    BlockInstance& back = *host().instances[0];
    EXPECT_EQ(FloatProperty(back, "spin").Values()[0], 2.25f);
    ASSERT_NE(back.currentLayer, nullptr);
    EXPECT_EQ(back.currentLayer->index, 1);
    EXPECT_EQ(host().blockOutput->width, 300);
    // The recorder is a fresh copy, opened once, on the new device, and renders on it.
    EXPECT_EQ(Calls(Recorder(host().modules[1]->library).Log(), "MorvaneInitRenderDeviceD3D11").size(), 1u);
    const int renders = RecorderRenders();
    Frames(3);
    EXPECT_EQ(RecorderRenders(), renders + 3);

    // Said where the user looks: the reason, the block, and what was done.
    const std::string& line = host().deviceLossLine;
    EXPECT_NE(line.find("DXGI_ERROR_DEVICE_HUNG"), std::string::npos) << line;
    EXPECT_NE(line.find("Likely cause: recorder.qvbdll"), std::string::npos) << line;
    EXPECT_NE(line.find("2 libraries reloaded"), std::string::npos) << line;
    EXPECT_TRUE(ui.Shows(line.substr(0, 40))) << ui.Shown();
    EXPECT_NE(host().modules[1]->noticeLine.find("the likely cause"), std::string::npos);
    EXPECT_TRUE(host().modules[0]->noticeLine.empty()) << host().modules[0]->noticeLine;

    // Lost again within the minute while the same block rendered: it stays
    // stopped, and the other library comes back again.
    host().renderer->InjectRemoval(DXGI_ERROR_DEVICE_HUNG, 2);
    Frames(2);
    EXPECT_FALSE(host().modules[0]->faulted) << host().modules[0]->faultLine;
    EXPECT_TRUE(host().modules[1]->faulted);
    EXPECT_NE(host().modules[1]->faultLine.find("lost again within a minute"), std::string::npos)
        << host().modules[1]->faultLine;
    EXPECT_NE(host().deviceLossLine.find("1 library reloaded, 1 stopped"), std::string::npos) << host().deviceLossLine;
    Frames(2);
    EXPECT_EQ(FloatProperty(*host().instances[0], "spin").Values()[0], 2.25f);
}

TEST_F(DeviceLoss, WhileNoNewDeviceCanBeMadeNothingIsDrawnAndItIsTriedAgain) {
    ASSERT_TRUE(host().LoadBlock(TestBlockPath("recorder").c_str()));
    Frames(2);
    host().renderer->InjectRemoval(DXGI_ERROR_DEVICE_HUNG, 1);
    host().renderer->InjectRecreateFailures(1);
    Frames(3);  // the loss, a failed attempt, and frames with no device
    EXPECT_EQ(host().renderer->device, nullptr);
    EXPECT_NE(host().deviceLossLine.find("No new device could be made yet"), std::string::npos) << host().deviceLossLine;
    EXPECT_FALSE(host().modules[0]->faulted);
    // The next attempt, a moment later, makes one and brings the library back.
    const ULONGLONG end = GetTickCount64() + 20000;
    while (!host().renderer->device && GetTickCount64() < end) Frames(1);
    ASSERT_NE(host().renderer->device, nullptr);
    EXPECT_NE(host().deviceLossLine.find("1 library reloaded"), std::string::npos) << host().deviceLossLine;
    const int renders = RecorderRenders(0);
    Frames(2);
    EXPECT_EQ(RecorderRenders(0), renders + 2);
}

TEST_F(DeviceLoss, ALossFoundAtPresentNamesNoBlock) {
    ASSERT_TRUE(host().LoadBlock(TestBlockPath("demo_scene").c_str()));
    Frames(2);
    // The one instance's check comes first in a frame, Present's after it.
    host().renderer->InjectRemoval(DXGI_ERROR_DEVICE_RESET, 2);
    Frames(3);
    EXPECT_FALSE(host().modules[0]->faulted) << host().modules[0]->faultLine;
    EXPECT_NE(host().deviceLossLine.find("DXGI_ERROR_DEVICE_RESET"), std::string::npos) << host().deviceLossLine;
    EXPECT_NE(host().deviceLossLine.find("found at Present, with no block rendering"), std::string::npos)
        << host().deviceLossLine;
}
