/*
 * Checks a timer that marks the start and end of each render on the GPU and reads a result only
 * two renders later. Marks are counted on and on and mapped onto eight slots, so two tests check
 * that arithmetic alone, wrap included. The other two drive a real device in the order Mark, draw,
 * Mark, Update. The last of them lends the timer's queries a fake context to play a lost device or
 * a silent GPU, then gives the real one back.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "app/GpuFrameTimer.h"
#include "gfx/D3D11Renderer.h"
#include "tests/support/FakeGetDataContext.h"
#include "tests/support/TestSupport.h"

namespace {
const float kClearColour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
}  // namespace

TEST(GpuFrameTimer, ReadsTheMarksOfTheRenderTwoRendersBack) {
    // Update after render k (marks 2k and 2k+1) sees 2k+2 marks and reads those of render k-2.
    for (std::uint32_t k = 0; k < 3; ++k) EXPECT_FALSE(MeasuredSlots(2 * k + 2).ready) << k;
    for (std::uint32_t k = 3; k < 40; ++k) {
        // For k = 6 the count is 14 and render 4 is read: marks 8 and 9, which lie in slots 0 and
        // 1 of the eight.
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
    // The slots number eight, which divides 2^32, so slot 7 is followed by slot 0 when the count
    // wraps.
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
    // (3000 - 1000) / 1000 ticks per second is 2 s. Above, the unsigned 50 - 100 wraps to about
    // 1.8e19 ticks, or 1.8e16 s.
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
            // Three renders leave 6 marks, one short of the 7 MeasuredSlots needs; the fourth
            // makes 8.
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

TEST(GpuFrameTimer, AWaitEndsWhenTheDeviceIsRemovedOrTheGpuNeverAnswersAndLaterFramesMeasureAgain) {
    HWND window = CreateTestWindow(64, 64);
    D3D11Renderer renderer;
    ASSERT_TRUE(renderer.Create(64, 64, window));
    {
        GpuFrameTimer timer(renderer.device, renderer.context);
        auto render = [&] {
            timer.Mark();
            renderer.context->ClearRenderTargetView(renderer.backBufferRtv, kClearColour);
            timer.Mark();
            timer.Update();
        };
        for (int i = 0; i < 6; ++i) render();
        ASSERT_GT(timer.lastGpuSeconds, 0.0);

        for (HRESULT answer : {DXGI_ERROR_DEVICE_REMOVED, S_FALSE}) {
            SCOPED_TRACE(answer == S_FALSE ? "no answer" : "device removed");
            FakeGetDataContext fake(answer);
            // Which slots the next Update reads depends on the count, so the queries of all of
            // them get the fake.
            for (TimerSlot* slot : timer.slots) {
                for (GpuQuery* q : {slot->timestampQuery, slot->disjointQuery}) {
                    q->context = fake.context();
                    q->waitLimitSeconds = 0.05;
                }
            }
            timer.lastGpuSeconds = 123.0;
            render();
            EXPECT_EQ(timer.lastGpuSeconds, 123.0);  // the last measurement stands
            if (answer == S_FALSE) {
                EXPECT_GT(fake.getDataCalls(), 4);  // it polled until the limit
            } else {
                // Two slots are read, with a timestamp and a disjoint query each: 2 x 2 = 4 calls.
                EXPECT_EQ(fake.getDataCalls(), 4);  // one answer per query ends each wait
            }
            for (TimerSlot* slot : timer.slots) {
                for (GpuQuery* q : {slot->timestampQuery, slot->disjointQuery}) {
                    EXPECT_FALSE(q->pending && q->failed);
                    // The fake dies at the end of this pass, so the queries must not keep its
                    // context.
                    q->context = renderer.context;
                    q->waitLimitSeconds = kQueryWaitLimitSeconds;
                }
            }
            for (int i = 0; i < 4; ++i) render();
            EXPECT_GT(timer.lastGpuSeconds, 0.0);
            // The 123 set above would fail this limit, so passing shows a new measurement.
            EXPECT_LT(timer.lastGpuSeconds, 5.0);
        }
    }
    renderer.Release();
    DestroyWindow(window);
}
