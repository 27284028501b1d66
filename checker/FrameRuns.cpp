/*
 * Renders a series of frames with one instance and collects CPU times, GPU times and the final
 * pixels. Each frame is cleared, given the picture and the time, rendered, and then waited for
 * within a limit before the next one starts. GPU timing is optional: if the queries cannot be
 * made, frames are still rendered and timed on the CPU.
 */
#include "checker/FrameRuns.h"

#include <algorithm>
#include <cstdio>

#include <d3d11.h>

#include "gfx/TextureReadback.h"

RenderRun RenderFrames(CheckSession& s, BlockInstance& instance, int width, int height, int frames, double firstTime) {
    RenderRun run;
    ID3D11Device* device = s.renderer.device;
    ID3D11DeviceContext* context = s.renderer.context;
    RenderTarget* target = new RenderTarget();
    s.renderer.CreateRenderTarget(target, width, height, kHostTextureFormat);
    D3D11_QUERY_DESC disjointDesc = {D3D11_QUERY_TIMESTAMP_DISJOINT, 0}, stampDesc = {D3D11_QUERY_TIMESTAMP, 0};
    ID3D11Query *disjoint = nullptr, *begin = nullptr, *end = nullptr;
    device->CreateQuery(&disjointDesc, &disjoint);
    device->CreateQuery(&stampDesc, &begin);
    device->CreateQuery(&stampDesc, &end);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const float cleared[4] = {1.0f, 0.0f, 1.0f, 0.0f};  // kClearedPixel
    for (int i = 0; i < frames && target->rtv; ++i) {
        context->ClearRenderTargetView(target->rtv, cleared);
        s.FeedPicture(instance);
        instance.MakeCurrent();
        // Time steps by a sixtieth of a second whatever the real speed: frame 30 is at firstTime +
        // 0.5.
        if (instance.owner->api.MorvaneSetTime) instance.owner->api.MorvaneSetTime(firstTime + i / 60.0, 1.0 / 60.0);
        if (disjoint && begin && end) {
            // The disjoint query has to enclose both timestamps, since it tells whether their
            // clock was steady in between. A timestamp query has no Begin; End records it.
            context->Begin(disjoint);
            context->End(begin);
        }
        LARGE_INTEGER t0, t1;
        QueryPerformanceCounter(&t0);
        run.rendered &= instance.Render(target->texture, target->rtv);
        QueryPerformanceCounter(&t1);
        run.cpu.push_back(double(t1.QuadPart - t0.QuadPart) / double(frequency.QuadPart));
        if (!disjoint || !begin || !end) continue;
        context->End(end);
        context->End(disjoint);
        D3D11_QUERY_DATA_TIMESTAMP_DISJOINT d = {};
        UINT64 a = 0, b = 0;
        // Polling stops after 2 s; hr is then still S_FALSE and the frame adds no GPU time, so gpu
        // may end up shorter than cpu.
        const ULONGLONG deadline = GetTickCount64() + 2000;
        HRESULT hr;
        while ((hr = context->GetData(disjoint, &d, sizeof d, 0)) == S_FALSE && GetTickCount64() < deadline) {}
        if (hr == S_OK && !d.Disjoint && d.Frequency && context->GetData(begin, &a, sizeof a, 0) == S_OK &&
            context->GetData(end, &b, sizeof b, 0) == S_OK)
            run.gpu.push_back(double(b - a) / double(d.Frequency));
    }
    // Each frame starts with a clear, so these are the last frame's pixels alone.
    if (target->texture) run.pixels = ReadPixels(device, context, target->texture, &run.width, &run.height);
    if (end) end->Release();
    if (begin) begin->Release();
    if (disjoint) disjoint->Release();
    target->Release();
    return run;
}

std::string MedianAndP95(std::vector<double> seconds) {
    if (seconds.empty()) return "not measured";
    // With 20 values the median is index 10 and the 95th percentile index 19.
    std::sort(seconds.begin(), seconds.end());
    char text[96];
    std::snprintf(text, sizeof text, "median %.3f ms, 95th percentile %.3f ms", seconds[seconds.size() / 2] * 1e3,
                  seconds[std::min(seconds.size() - 1, seconds.size() * 95 / 100)] * 1e3);
    return text;
}
