// Runs the host's whole frame, panel included, for many frames with two
// blocks of four instances each (the recording test block and the demo
// scene), changing values and switching layers as it goes and making every
// instance rediscover its properties every 500 frames. Every 1000 frames it
// prints what the process holds, which must stay flat.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>
#include <dxgi1_4.h>
#include <psapi.h>

#include "app/HostApp.h"
#include "tests/bench/BenchArguments.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "gfx/D3D11Renderer.h"
#include "tests/blocks/RecorderControl.h"
#include "checker/ProcessHoldings.h"
#include "tests/support/TestSupport.h"

namespace {
struct Holdings {
    unsigned long long privateBytes;
    unsigned long handles;
    long long videoBytes;  // -1 when the adapter cannot tell
    unsigned long long blockVideoKilobytes;  // what the blocks report
};

long long VideoMemoryInUse(ID3D11Device* device) {
    long long used = -1;
    IDXGIDevice* dxgi = nullptr;
    if (FAILED(device->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(&dxgi)))) return used;
    IDXGIAdapter* adapter = nullptr;
    if (SUCCEEDED(dxgi->GetAdapter(&adapter))) {
        IDXGIAdapter3* adapter3 = nullptr;
        if (SUCCEEDED(adapter->QueryInterface(__uuidof(IDXGIAdapter3), reinterpret_cast<void**>(&adapter3)))) {
            DXGI_QUERY_VIDEO_MEMORY_INFO info = {};
            if (SUCCEEDED(adapter3->QueryVideoMemoryInfo(0, DXGI_MEMORY_SEGMENT_GROUP_LOCAL, &info)))
                used = static_cast<long long>(info.CurrentUsage);
            adapter3->Release();
        }
        adapter->Release();
    }
    dxgi->Release();
    return used;
}

// Wine fills neither PrivateUsage nor the handle count (both read 0): then
// the soak counts for itself.
Holdings Measure(const HostApp& host) {
    ID3D11Device* device = host.renderer->device;
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
    DWORD handles = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handles);
    const unsigned long long privateBytes = memory.PrivateUsage ? memory.PrivateUsage : CommittedPrivateBytes();
    unsigned long long blocks = 0;
    for (const BlockModule* m : host.modules)
        if (m->api.MorvaneGetVRAMUsage) blocks += m->api.MorvaneGetVRAMUsage();
    return {privateBytes, handles ? handles : OpenHandles(), VideoMemoryInUse(device), blocks};  // blocks: kB
}

// The same property set in each module: a layer selector with two layers,
// values of every editable kind, an image and a transform list.
void Configure(Recorder& recorder) {
    recorder.SetLogging(false);  // the recorder's call log would grow without end
    RecorderPropertySpec selector;
    selector.id = "layerlayerlayer";
    selector.name = "Layer";
    selector.type = "int";
    selector.value = "0";
    selector.enums = "First, Second";
    recorder.AddProperty(selector);
    const char* kinds[][3] = {{"speed", "float", "0.5"},      {"offset", "float3", "1,2,3"},
                              {"tint", "colour", "1,0,0,1"},   {"count", "int", "3"},
                              {"mode", "enum", "1"},           {"title", "string", "a title"},
                              {"input", "image", ""},          {"camera", "cameraparams", "0,0,-5,0,0,0,1,1,1,0.1,100,0,0"},
                              {"pose", "posquat", "0,0,0,0,0,0,1"}};
    for (const auto& k : kinds) {
        RecorderPropertySpec spec;
        spec.id = k[0];
        spec.name = k[0];
        spec.type = k[1];
        spec.value = k[2];
        spec.enums = "a, b, c";
        recorder.AddProperty(spec);
    }
    RecorderPropertySpec bones;
    bones.id = "bones";
    bones.name = "bones";
    bones.type = "posrotscale";
    bones.arrayCount = 100;
    recorder.AddProperty(bones);
    recorder.AddLayer("{first}", "speed,offset,tint,count,input,bones");
    recorder.AddLayer("{second}", nullptr);
}

// What a person's edits do to the property objects between frames. The demo
// scene's "Extra properties" changes every 500 frames, and with it the
// properties the block exposes.
void Edit(BlockInstance& instance, int frame) {
    for (VornalExposedProperty* p : instance.CurrentProperties()) {
        if (p->id == "extra") {
            if (frame % 500 == 0) static_cast<VornalExposedPropertyInt*>(p)->value = 1 + (frame / 500) % 2;
            continue;
        }
        if (p->GetValueKind() == KindCode(ExposedValueKind::Float)) {
            auto& f = *static_cast<VornalExposedPropertyFloat*>(p);
            if (f.arrayCount == 0 && f.valueCount > 0) f.Values()[0] = std::sin(frame * 0.01f);
        } else if (p->GetValueKind() == KindCode(ExposedValueKind::Int)) {
            static_cast<VornalExposedPropertyInt*>(p)->value = (frame / 50) % 3;
        } else if (p->GetValueKind() == KindCode(ExposedValueKind::String)) {
            std::snprintf(static_cast<VornalExposedPropertyString*>(p)->editBuffer, kStringEditBufferSize,
                          "frame %d", frame / 100);
        }
    }
    if (instance.layerProperty && frame % 100 == 0) instance.layerProperty->value = (frame / 100) % 2;
}
}  // namespace

int main(int argc, char** argv) {
    const int frames = FrameCountArgument(argc, argv, 10000, "tavrin_soak");
    if (frames == 0) return 2;
    const char* variants[] = {"recorder", "demo_scene"};
    Recorder recorder(TestBlockPath("recorder"));
    Configure(recorder);
    TestHost test(1280, 720);
    HostApp& host = test.host();
    if (!host.renderer) {
        std::printf("no Direct3D 11 device\n");
        return 2;
    }
    for (const char* v : variants)
        for (int i = 0; i < 4; ++i) host.LoadBlock(TestBlockPath(v).c_str());
    std::printf("Soak: %d frames, 2 blocks x 4 instances, values edited every frame, layers switched every 100 "
                "frames, every instance rediscovered every 500 frames\n",
                frames);
    std::printf("%7s %16s %9s %16s %16s\n", "frame", "private bytes", "handles", "device video", "blocks' kB");
    std::vector<Holdings> samples;
    for (int frame = 1; frame <= frames; ++frame) {
        for (BlockInstance* instance : host.instances) Edit(*instance, frame);
        if (frame % 500 == 0) recorder.SetChangedCount(4);
        host.RenderFrame();
        if (frame % 1000 == 0) {
            const Holdings h = Measure(host);
            samples.push_back(h);
            std::printf("%7d %16llu %9lu %16lld %16llu\n", frame, h.privateBytes, h.handles, h.videoBytes,
                        h.blockVideoKilobytes);
            std::fflush(stdout);
        }
    }
    if (samples.size() < 3) return 0;
    // Flat after warm-up: from the second sample on, within 1 MiB, 2 handles, no video memory.
    const Holdings& first = samples[1];
    const Holdings& last = samples.back();
    const long long grew = static_cast<long long>(last.privateBytes) - static_cast<long long>(first.privateBytes);
    const bool flat = grew < (1 << 20) && last.handles <= first.handles + 2 && last.videoBytes <= first.videoBytes &&
                      last.blockVideoKilobytes <= first.blockVideoKilobytes;
    std::printf("From frame 2000 on: private bytes %+lld, handles %+ld, device video %+lld, blocks' kB %+lld: %s\n",
                grew, static_cast<long>(last.handles) - static_cast<long>(first.handles),
                last.videoBytes - first.videoBytes,
                static_cast<long long>(last.blockVideoKilobytes) - static_cast<long long>(first.blockVideoKilobytes),
                flat ? "flat" : "GREW");
    return flat ? 0 : 1;
}
