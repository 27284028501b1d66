#include "checker/groups/Groups.h"

#include <d3d11.h>

#include "checker/CheckSession.h"
#include "checker/ProcessHoldings.h"

namespace {
unsigned long DeviceReferences(ID3D11Device* device) {
    device->AddRef();
    return device->Release();
}

constexpr int kMemoryWindows = 5;
constexpr int kMemoryWindowFrames = 250;

// Frames into one 64 x 64 target, each waited for on the GPU.
class MemoryLoop {
public:
    MemoryLoop(CheckSession& s, BlockInstance& instance) : s_(s), instance_(instance) {
        s_.renderer.CreateRenderTarget(&target_, 64, 64, kHostTextureFormat);
        D3D11_QUERY_DESC desc = {D3D11_QUERY_EVENT, 0};
        s_.renderer.device->CreateQuery(&desc, &done_);
    }
    ~MemoryLoop() {
        if (done_) done_->Release();
        target_.Release();
    }
    void Frames(int frames) {
        ID3D11DeviceContext* context = s_.renderer.context;
        const float cleared[4] = {0, 0, 0, 0};
        for (int i = 0; i < frames && target_.rtv; ++i) {
            s_.RenderFrame(instance_, target_.texture, target_.rtv, i / 60.0, 1.0 / 60.0, cleared);
            if (!done_) continue;
            context->End(done_);
            BOOL finished = FALSE;
            const ULONGLONG deadline = GetTickCount64() + 2000;
            while (context->GetData(done_, &finished, sizeof finished, 0) == S_FALSE && GetTickCount64() < deadline) {}
        }
    }

private:
    CheckSession& s_;
    BlockInstance& instance_;
    RenderTarget target_;
    ID3D11Query* done_ = nullptr;
};
// A block that keeps this much of every frame runs out of memory in a show;
// the recording test block, which keeps a line for each call, stays under it.
constexpr long long kLeakBytesPerFrame = 512;
}  // namespace

void CheckResources(const CheckOptions& o, CheckReporter& r) {
    CheckSession s(o.block, false);
    const unsigned long before = DeviceReferences(s.renderer.device);
    s.module = new BlockModule();
    s.opened = s.module->Open(o.block.c_str(), s.renderer.device, s.renderer.context);
    BlockInstance* instance = s.Instance();
    if (!instance) {
        r.Add(CheckStatus::Skip, "video memory", "the block did not open");
        return;
    }
    const BlockApiTable& a = s.api();
    // A window of frames to settle (drivers and heaps grow at first), then the
    // process's committed memory after each of several more. A leak grows it
    // in every window; the allocator's occasional step shows in some. The
    // least growth of the windows is what every frame keeps. The frames go
    // to one small target made beforehand, each waited for, so nothing of
    // the checker's own grows with them.
    const int window = o.frames > kMemoryWindowFrames ? o.frames : kMemoryWindowFrames;
    long long least = -1;
    r.Begin("process memory");
    {
        // Gone before the device's references are counted.
        MemoryLoop loop(s, *instance);
        loop.Frames(window);
        unsigned long long last = CommittedPrivateBytes();
        for (int w = 0; w < kMemoryWindows; ++w) {
            loop.Frames(window);
            const unsigned long long now = CommittedPrivateBytes();
            const long long grew = static_cast<long long>(now) - static_cast<long long>(last);
            if (least < 0 || grew < least) least = grew;
            last = now;
        }
    }
    const long long perFrame = least > 0 ? least / window : 0;
    if (a.MorvaneGetVRAMUsage) {
        const unsigned long long used = a.MorvaneGetVRAMUsage();
        if (a.MorvanePurgeVRAMPool) a.MorvanePurgeVRAMPool();
        const unsigned long long purged = a.MorvaneGetVRAMUsage();
        r.Add(CheckStatus::Pass, "video memory",
              std::to_string(used) + " kB in use, " + std::to_string(purged) + " kB after a purge");
    } else {
        r.Add(CheckStatus::Pass, "video memory", "not reported (MorvaneGetVRAMUsage is missing)");
    }
    const std::string windows =
        " (the least growth of " + std::to_string(kMemoryWindows) + " windows of " + std::to_string(window) + " frames)";
    r.Add(perFrame < kLeakBytesPerFrame ? CheckStatus::Pass : CheckStatus::Fail, "process memory",
          perFrame < kLeakBytesPerFrame ? std::to_string(perFrame) + " bytes a frame, under the " +
                                              std::to_string(kLeakBytesPerFrame) + " that fail" + windows
                                        : "grows by " + std::to_string(perFrame) + " bytes a frame" + windows);
    s.module->EndInstances();
    s.module->Destroy();  // MorvaneRelease
    s.module = nullptr;
    const unsigned long after = DeviceReferences(s.renderer.device);
    r.Add(after == before ? CheckStatus::Pass : CheckStatus::Fail, "device references after release",
          after == before ? "the block let go of everything it held"
                          : std::to_string(after - before) +
                                " references to the device remain after MorvaneRelease: a texture, view or buffer was kept alive");
}
