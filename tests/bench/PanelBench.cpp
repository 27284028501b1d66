// What the Properties panel costs per frame with 16 instances of a block that
// exposes 64 properties each: the value pump against the bare block calls it
// makes, building the Dear ImGui frame, and drawing it.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/HostApp.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "gfx/D3D11Renderer.h"
#include "imgui.h"
#include "imgui_impl_dx11.h"
#include "tests/bench/BenchClock.h"
#include "tests/blocks/BenchControl.h"
#include "tests/support/TestSupport.h"
#include "block/ValuePump.h"
#include "ui/PropertyEditors.h"

namespace {
constexpr int kInstances = 16;

// Exactly what the panel writes each frame, as it writes it.
void PumpAll(HostApp& host) {
    for (BlockInstance* instance : host.instances) {
        if (instance->layerProperty) instance->SetInt(*instance->layerProperty, instance->layerProperty->value);
        for (VornalExposedProperty* p : instance->CurrentProperties()) SendPropertyValue(*instance, *p, host.generatedValues);
    }
}

// The same block calls with their texts and buffers made beforehand.
void Replay(const BlockApiTable& api, const BenchCall* calls, int count) {
    for (int i = 0; i < count; ++i) {
        const BenchCall& c = calls[i];
        switch (c.kind) {
            case kBenchMakeCurrent: api.MorvaneSetCurrentDocumentHandle(c.handle); break;
            case kBenchSetText: api.MorvaneSetPropertyValueById(c.text, c.id); break;
            case kBenchSetFloatByIndex: api.MorvaneSetFloatPropertyValueByIndex(c.value, c.index); break;
            case kBenchSetFloatArrayByIndex: api.MorvaneSetFloatArrayPropertyValueByIndex(c.values, c.index, c.count); break;
        }
    }
}
}  // namespace

bool RunPanelBench(int frames) {
    const std::string path = TestBlockPath("property_bench");
    TestHost test(1280, 720);
    HostApp& host = test.host();
    if (!host.renderer) return false;
    for (int i = 0; i < kInstances; ++i) host.LoadBlock(path.c_str());
    HMODULE block = GetModuleHandleA(path.c_str());
    auto setRecording = reinterpret_cast<BenchSetRecordingFn>(reinterpret_cast<void*>(GetProcAddress(block, "Bench_SetRecording")));
    auto recordedCalls = reinterpret_cast<BenchRecordedCallsFn>(reinterpret_cast<void*>(GetProcAddress(block, "Bench_RecordedCalls")));
    if (host.instances.size() != kInstances || !setRecording || !recordedCalls) return false;
    for (int i = 0; i < 60; ++i) host.RenderFrame();

    setRecording(1);
    PumpAll(host);
    setRecording(0);
    const BenchCall* calls = nullptr;
    const int callCount = recordedCalls(&calls);
    const BlockApiTable& api = host.modules[0]->api;

    // Whole panel frames, with the draw data drawn a second time on its own.
    double drawUi = 0, renderDrawData = 0;
    for (int i = 0; i < frames; ++i) {
        host.RenderBlocks(0.0);
        const double t0 = WallSeconds();
        host.DrawUi();
        const double t1 = WallSeconds();
        ImGui_ImplDX11_RenderDrawData(ImGui::GetDrawData());
        const double t2 = WallSeconds();
        host.renderer->swapChain->Present(0, 0);
        drawUi += t1 - t0;
        renderDrawData += t2 - t1;
    }
    drawUi = drawUi * 1e6 / frames;
    renderDrawData = renderDrawData * 1e6 / frames;
    const double pump = BestBatchMicroseconds(frames, [&](int) { PumpAll(host); });
    const double baseline = BestBatchMicroseconds(frames, [&](int) { Replay(api, calls, callCount); });
    // The ratio, robustly: the two interleaved in many short rounds, so a
    // moment the other core is busy falls on both; median and spread.
    std::vector<double> ratios;
    for (int round = 0; round < 101; ++round) {
        double t0 = WallSeconds();
        for (int i = 0; i < 20; ++i) PumpAll(host);
        const double pumpRound = WallSeconds() - t0;
        t0 = WallSeconds();
        for (int i = 0; i < 20; ++i) Replay(api, calls, callCount);
        const double replayRound = WallSeconds() - t0;
        ratios.push_back((pumpRound - replayRound) / replayRound);
    }
    std::sort(ratios.begin(), ratios.end());

    std::printf("\nProperties panel, %d instances x 64 properties (%d block calls a frame), %d frames\n", kInstances,
                callCount, frames);
    std::printf("  (a) value pump, host side (pump %.1f us minus block calls) %10.1f us/frame\n", pump, pump - baseline);
    std::printf("  (b) the same block calls, texts and buffers made beforehand %9.1f us/frame\n", baseline);
    std::printf("  (c) Dear ImGui frame, NewFrame to Render, pump excluded   %10.1f us/frame\n",
                drawUi - renderDrawData - pump);
    std::printf("  (d) ImGui_ImplDX11_RenderDrawData                          %10.1f us/frame\n", renderDrawData);
    std::printf("  (a)/(b) = %.2f from the best batches; interleaved over 101 rounds: median %.2f, "
                "middle half %.2f to %.2f, all %.2f to %.2f (target: at most 2)\n",
                (pump - baseline) / baseline, ratios[50], ratios[25], ratios[75], ratios.front(), ratios.back());
    return true;
}
