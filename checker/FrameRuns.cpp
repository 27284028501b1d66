/*
 * Renders one instance a number of times into a fresh target, times the frames and reads back the
 * picture. RenderFrames owns the target and the timestamp queries and lends the queries to
 * TimedHooks, whose two callbacks bracket the block's render and append to the caller's RenderRun.
 * MedianAndP95 turns such a list of seconds into report text.
 */
#include "checker/FrameRuns.h"

#include <algorithm>
#include <cstdio>

#include <d3d11.h>

#include "gfx/TextureReadback.h"

namespace {
// The checker's part in the host's own instance step: the --image picture
// for every image input, and the render timed on the CPU and the GPU.
struct TimedHooks : PictureHooks {
    ID3D11DeviceContext* context;
    ID3D11Query *disjoint = nullptr, *begin = nullptr, *end = nullptr;
    LARGE_INTEGER t0 = {};
    RenderRun& run;
    TimedHooks(CheckSession& s, RenderRun& run) : PictureHooks(s), context(s.renderer.context), run(run) {}
    void BeforeRender(BlockInstance&) override {
        // The same test guards AfterRender, so a disjoint query is ended only if it was begun;
        // without all three queries the frame still gets its CPU time.
        if (disjoint && begin && end) {
            context->Begin(disjoint);
            context->End(begin);
        }
        QueryPerformanceCounter(&t0);
    }
    void AfterRender(BlockInstance&) override {
        LARGE_INTEGER t1, frequency;
        // Taken before the GPU results are waited for, so the wait does not count as CPU time.
        QueryPerformanceCounter(&t1);
        QueryPerformanceFrequency(&frequency);
        run.cpu.push_back(double(t1.QuadPart - t0.QuadPart) / double(frequency.QuadPart));
        if (!disjoint || !begin || !end) return;
        context->End(end);
        context->End(disjoint);
        D3D11_QUERY_DATA_TIMESTAMP_DISJOINT d = {};
        UINT64 a = 0, b = 0;
        const ULONGLONG deadline = GetTickCount64() + 2000;
        HRESULT hr;
        // S_FALSE means the GPU has not finished. After two seconds the frame is left without a
        // GPU sample, so gpu can be shorter than cpu.
        while ((hr = context->GetData(disjoint, &d, sizeof d, 0)) == S_FALSE && GetTickCount64() < deadline) {}
        if (hr == S_OK && !d.Disjoint && d.Frequency && context->GetData(begin, &a, sizeof a, 0) == S_OK &&
            context->GetData(end, &b, sizeof b, 0) == S_OK)
            run.gpu.push_back(double(b - a) / double(d.Frequency));
    }
};
}  // namespace

RenderRun RenderFrames(CheckSession& s, BlockInstance& instance, int width, int height, int frames, double firstTime) {
    RenderRun run;
    ID3D11Device* device = s.renderer.device;
    ID3D11DeviceContext* context = s.renderer.context;
    RenderTarget* target = new RenderTarget();
    s.renderer.CreateRenderTarget(target, width, height, kHostTextureFormat);
    D3D11_QUERY_DESC disjointDesc = {D3D11_QUERY_TIMESTAMP_DISJOINT, 0}, stampDesc = {D3D11_QUERY_TIMESTAMP, 0};
    TimedHooks hooks(s, run);
    device->CreateQuery(&disjointDesc, &hooks.disjoint);
    device->CreateQuery(&stampDesc, &hooks.begin);
    device->CreateQuery(&stampDesc, &hooks.end);
    // One failed frame makes rendered false for the whole run, though later frames still render.
    for (int i = 0; i < frames && target->rtv; ++i)
        run.rendered &= s.RenderFrame(instance, target->texture, target->rtv, firstTime + i / 60.0, 1.0 / 60.0,
                                      kClearedColour, &hooks);
    // Read after the loop, so pixels holds the last frame only.
    if (target->texture) run.pixels = ReadPixels(device, context, target->texture, &run.width, &run.height);
    if (hooks.end) hooks.end->Release();
    if (hooks.begin) hooks.begin->Release();
    if (hooks.disjoint) hooks.disjoint->Release();
    target->Release();
    return run;
}

std::string MedianAndP95(std::vector<double> seconds) {
    if (seconds.empty()) return "not measured";
    std::sort(seconds.begin(), seconds.end());
    char text[96];
    // Ten samples give sorted entries 5 and 9: the upper of the two middle ones, and the largest.
    std::snprintf(text, sizeof text, "median %.3f ms, 95th percentile %.3f ms", seconds[seconds.size() / 2] * 1e3,
                  seconds[std::min(seconds.size() - 1, seconds.size() * 95 / 100)] * 1e3);
    return text;
}
