#include <cstdint>

#include <gtest/gtest.h>

#include "app/GpuFrameTimer.h"
#include "gfx/D3D11Renderer.h"
#include "tests/support/TestSupport.h"

TEST(GpuFrameTimer, ReadsTheMarksOfTheRenderTwoRendersBack) {
    // Update after render k (marks 2k and 2k+1) sees 2k+2 marks and reads those of render k-2.
    for (std::uint32_t k = 0; k < 3; ++k) EXPECT_FALSE(MeasuredSlots(2 * k + 2).ready) << k;
    for (std::uint32_t k = 3; k < 40; ++k) {
        const TimerMeasurement m = MeasuredSlots(2 * k + 2);
        ASSERT_TRUE(m.ready);
        EXPECT_EQ(m.older, TimerSlotIndex(2 * (k - 2)));
        EXPECT_EQ(m.newer, TimerSlotIndex(2 * (k - 2) + 1));
        // Never the slots of the render just issued, nor of the one before.
        EXPECT_NE(m.older, TimerSlotIndex(2 * k));
        EXPECT_NE(m.older, TimerSlotIndex(2 * k - 2));
    }
    EXPECT_EQ(MeasuredSlots(8).older, 2u);  // first measurement: render 1
    EXPECT_EQ(MeasuredSlots(8).newer, 3u);
}

TEST(GpuFrameTimer, SlotArithmeticSurvivesTheCountWrapping) {
    EXPECT_EQ(TimerSlotIndex(0xFFFFFFFFu), 7u);
    EXPECT_EQ(TimerSlotIndex(0u), 0u);
    const TimerMeasurement high = MeasuredSlots(0xFFFFFFFEu);
    EXPECT_TRUE(high.ready);
    EXPECT_LT(high.older, 8u);
    EXPECT_LT(high.newer, 8u);
    for (std::uint32_t n = 0; n < 7; ++n) EXPECT_FALSE(MeasuredSlots(n).ready) << n;  // paused after the wrap
    EXPECT_TRUE(MeasuredSlots(7).ready);
    // A later tick count that is numerically smaller gives a huge interval, never a negative one.
    EXPECT_GT(TicksToSeconds(100, 50, 1000), 1e15);
    EXPECT_DOUBLE_EQ(TicksToSeconds(1000, 3000, 1000), 2.0);
}

TEST(GpuFrameTimer, MeasuresARealRenderAfterTheFourthRender) {
    HWND window = CreateTestWindow(64, 64);
    D3D11Renderer renderer;
    ASSERT_TRUE(renderer.Create(64, 64, window));
    RenderTarget* target = new RenderTarget();
    ASSERT_TRUE(renderer.CreateRenderTarget(target, 512, 512, DXGI_FORMAT_R8G8B8A8_UNORM));
    {
        GpuFrameTimer timer(renderer.device, renderer.context);
        const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
        for (int render = 0; render < 6; ++render) {
            timer.Mark();
            for (int i = 0; i < 20; ++i) renderer.context->ClearRenderTargetView(target->rtv, colour);
            timer.Mark();
            timer.Update();
            if (render < 3) {
                EXPECT_EQ(timer.lastGpuSeconds, 0.0) << render;
            } else {
                EXPECT_GT(timer.lastGpuSeconds, 0.0) << render;
            }
        }
        EXPECT_LT(timer.lastGpuSeconds, 5.0);
        EXPECT_EQ(timer.markCount, 12u);
    }
    target->Release();
    renderer.Release();
    DestroyWindow(window);
}

TEST(GpuFrameTimer, AWaitOnALostDeviceEnds) {
    HWND window = CreateTestWindow(64, 64);
    D3D11Renderer renderer;
    ASSERT_TRUE(renderer.Create(64, 64, window));
    GpuFrameTimer timer(renderer.device, renderer.context);
    // A query that was never issued by the GPU stands in for one whose device is gone:
    // marking it pending without ending it makes GetData answer with no data.
    GpuQuery& query = *timer.slots[0]->timestampQuery;
    query.pending = true;
    const bool read = query.Resolve();
    EXPECT_FALSE(query.pending);
    if (!read) {
        EXPECT_TRUE(query.failed);
    }
    renderer.Release();
    DestroyWindow(window);
}
