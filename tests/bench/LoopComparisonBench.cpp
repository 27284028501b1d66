// Tavrin's frame loop against a bare Direct3D 11 loop that does only the
// necessary work (the back buffer cleared, each instance's output cleared and
// copied to its tile, Present), and what the Timings window costs open and
// closed. Both sides run in alternating rounds on the same device, so a busy
// moment on the shared machine falls on both; each figure is the median of
// the rounds, with their spread.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "gfx/FrameMath.h"
#include "app/HostApp.h"
#include "gfx/D3D11Renderer.h"
#include "gfx/RenderTarget.h"
#include "ui/HostUi.h"
#include "tests/bench/BenchClock.h"
#include "tests/support/TestSupport.h"

namespace {
constexpr int kRounds = 21;

void BareFrame(HostApp& host, int instances) {
    ID3D11DeviceContext* context = host.renderer->context;
    const float transparent[4] = {0, 0, 0, 0};
    context->ClearRenderTargetView(host.renderer->backBufferRtv, transparent);
    RenderTarget& out = *host.blockOutput;
    for (int i = 0; i < instances; ++i) {
        context->ClearRenderTargetView(out.rtv, transparent);
        TileCopy tile;
        if (!PlaceTile(i, out.width, out.height, WholeBackBuffer(host.renderer->backBufferWidth, host.renderer->backBufferHeight), &tile))
            continue;
        const D3D11_BOX box = {0, 0, 0, tile.width, tile.height, 1};
        context->CopySubresourceRegion(host.renderer->backBuffer, 0, tile.dstX, tile.dstY, 0, out.texture, 0, &box);
    }
    host.renderer->swapChain->Present(0, 0);
}

// Milliseconds per frame of `frame`, over `frames` frames.
template <typename Fn>
double MsPerFrame(int frames, Fn&& frame) {
    const double start = WallSeconds();
    for (int i = 0; i < frames; ++i) frame();
    return (WallSeconds() - start) * 1e3 / frames;
}
}  // namespace

bool RunLoopComparisonBench(int frames) {
    const std::string block = TestBlockPath("null_block");
    const int perRound = frames / kRounds > 10 ? frames / kRounds : 10;
    std::printf("\nTavrin's frame loop against a bare Direct3D 11 loop (the same clears, tile copies and Present),\n"
                "null block, 1280x720 window, %d rounds of %d frames each side; median [lowest, highest] of the rounds\n",
                kRounds, perRound);
    std::printf("%9s %22s %22s %22s %22s\n", "instances", "bare ms/frame", "Tavrin, no panel", "ratio",
                "panel ms/frame");
    for (int count : {1, 4, 16}) {
        TestHost test(1280, 720);
        HostApp& host = test.host();
        if (!host.renderer) return false;
        for (int i = 0; i < count; ++i) host.LoadBlock(block.c_str());
        for (int i = 0; i < 60; ++i) host.RenderFrame();
        std::vector<double> bare, loop, ratio, panel;
        for (int r = 0; r < kRounds; ++r) {
            const double b = MsPerFrame(perRound, [&] { BareFrame(host, count); });
            const double t = MsPerFrame(perRound, [&] {
                host.RenderBlocks(0.0);
                host.renderer->swapChain->Present(0, 0);
            });
            const double whole = MsPerFrame(perRound, [&] { host.RenderFrame(); });
            bare.push_back(b);
            loop.push_back(t);
            ratio.push_back(t / b);
            panel.push_back(whole - t);
        }
        const RoundSpread sb = SummariseRounds(bare), st = SummariseRounds(loop), sr = SummariseRounds(ratio),
                          sp = SummariseRounds(panel);
        std::printf("%9d %6.2f [%5.2f, %5.2f] %6.2f [%5.2f, %5.2f] %6.2f [%5.2f, %5.2f] %6.2f [%5.2f, %5.2f]\n", count,
                    sb.median, sb.lowest, sb.highest, st.median, st.lowest, st.highest, sr.median, sr.lowest,
                    sr.highest, sp.median, sp.lowest, sp.highest);
    }

    // The Timings window: whole frames with 16 instances, closed against open.
    TestHost test(1280, 720);
    HostApp& host = test.host();
    for (int i = 0; i < 16; ++i) host.LoadBlock(block.c_str());
    for (int i = 0; i < 60; ++i) host.RenderFrame();
    host.ui->showTimings = true;
    for (int i = 0; i < 60; ++i) host.RenderFrame();  // its window and table appear once
    std::vector<double> closed, open, extra;
    for (int r = 0; r < kRounds; ++r) {
        host.ui->showTimings = false;
        const double c = MsPerFrame(perRound, [&] { host.RenderFrame(); });
        host.ui->showTimings = true;
        const double o = MsPerFrame(perRound, [&] { host.RenderFrame(); });
        closed.push_back(c);
        open.push_back(o);
        extra.push_back(o - c);
    }
    const RoundSpread sc = SummariseRounds(closed), so = SummariseRounds(open), se = SummariseRounds(extra);
    std::printf("\nTimings window, 16 instances, whole frames: closed %.2f [%.2f, %.2f] ms, open %.2f [%.2f, %.2f] ms, "
                "open costs %.2f [%.2f, %.2f] ms/frame more\n",
                sc.median, sc.lowest, sc.highest, so.median, so.lowest, so.highest, se.median, se.lowest, se.highest);
    return true;
}
