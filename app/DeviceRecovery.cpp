// Surviving a lost Direct3D device. When a driver resets the GPU (a block's
// shader ran too long, say), every device on it is removed and nothing made
// on it works again. Tavrin makes a new device on the same adapter and
// reloads every library into it, as Reload Blocks does, with values, layers
// and inputs; the library that was rendering when the loss was found is
// named as the likely cause, and is not reloaded by itself twice in a minute.
#include <cstdio>

#include <windows.h>

#include "app/GpuFrameTimer.h"
#include "app/HostApp.h"
#include "offline/OfflineRender.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "gfx/D3D11Renderer.h"
#include "gfx/DeviceLoss.h"
#include "gfx/RenderTarget.h"
#include "ui/HostUi.h"

namespace {
std::string ClockText() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", now.wHour, now.wMinute, now.wSecond);
    return text;
}

std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void ReleaseTarget(RenderTarget*& target) {
    if (target) target->Release();
    target = nullptr;
}
}  // namespace

void HostApp::NoteDeviceLoss(HRESULT reason, const BlockModule* rendering) {
    if (deviceLost_) return;
    deviceLost_ = true;
    lostReason_ = reason;
    lostCause_ = rendering ? rendering->path : std::string();
    if (render) render->Stop("the Direct3D device was lost at frame " + std::to_string(render->Frame()));
}

void HostApp::RecoverDevice() {
    const std::uint64_t now = GetTickCount64();
    if (now < nextRecoveryMs_) return;
    deviceLost_ = false;
    const std::string reason = RemovedReasonText(lostReason_);
    // The cause's second loss within a minute leaves it stopped: reloading
    // it again would likely reset the GPU again.
    const bool causeRepeats = !lostCause_.empty() && lostCause_ == lastReloadedCause_ &&
                              now - lastReloadedCauseMs_ < kCauseReloadPauseMs;

    // Tavrin's own objects on the old device go first; the libraries let go
    // of theirs as each is reloaded.
    if (ui) ui->ReleaseDeviceObjects();
    outputs.ReleaseDevice();
    timings.ForgetDevice();
    inputs.ForgetDevice(instances);
    delete gpuTimer;
    gpuTimer = nullptr;
    ReleaseTarget(imageSource);
    ReleaseTarget(blockOutput);
    ReleaseTarget(soloPicture);
    const int keptWidth = outputWidth, keptHeight = outputHeight;

    RECT client = {};
    GetClientRect(window, &client);
    ID3D11Device* oldDevice = nullptr;
    ID3D11DeviceContext* oldContext = nullptr;
    const bool made = renderer->Recreate(client.right - client.left, client.bottom - client.top, window, &oldDevice,
                                         &oldContext);
    if (oldContext) oldContext->ClearState();
    if (!made) {
        // A driver may still be resetting: nothing is drawn, and a new device
        // is tried again in a moment; the libraries wait to be reloaded into it.
        deviceLossLine = "Direct3D device lost at " + ClockText() + ": " + reason +
                         ". No new device could be made yet; Tavrin tries again every 2 s.";
        if (oldContext) oldContext->Release();
        if (oldDevice) oldDevice->Release();
        deviceLost_ = true;
        nextRecoveryMs_ = now + kRecoveryRetryMs;
        return;
    }
    MakeTargets(client.right - client.left, client.bottom - client.top);
    outputWidth = keptWidth;
    outputHeight = keptHeight;
    ApplyOutputSize();
    gpuTimer = new GpuFrameTimer(renderer->device, renderer->context);
    if (ui) ui->UseDevice(renderer->device, renderer->context);
    outputs.UseDevice(renderer->device);

    int reloaded = 0, stopped = 0;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        // A stopped library stays stopped: it is never called again, and
        // Reload Blocks is the user's to choose.
        if (modules[i]->faulted) continue;
        const bool isCause = modules[i]->path == lostCause_;
        if (isCause && causeRepeats) {
            modules[i]->Stop("Stopped: the Direct3D device was lost again within a minute while this library rendered (" +
                             reason + "). Reload Blocks (Ctrl+R) gives it another try.");
            ++stopped;
            continue;
        }
        if (!ReloadLibrary(i)) {
            modules[i]->Stop("Stopped: the Direct3D device was lost (" + reason + ") and the library did not come back: " +
                             loadFailure);
            ++stopped;
            continue;
        }
        ++reloaded;
        if (isCause) {
            modules[i]->noticeLine = "The Direct3D device was lost at " + ClockText() +
                                     " while this library rendered: the likely cause. It was reloaded into a new device.";
            lastReloadedCause_ = lostCause_;
            lastReloadedCauseMs_ = now;
        }
    }
    // Every library on the old device has let go of it by now, apart from
    // the stopped ones, which are never called again.
    if (oldContext) oldContext->Release();
    if (oldDevice) oldDevice->Release();
    seenFaultCount = BlockModule::faultCount;

    deviceLossLine = "Direct3D device lost at " + ClockText() + ": " + reason + ". ";
    deviceLossLine += lostCause_.empty() ? std::string("It was found at Present, with no block rendering.")
                                         : "Likely cause: " + FileName(lostCause_) + ", which was rendering.";
    deviceLossLine += " A new device was made; " + std::to_string(reloaded) +
                      (reloaded == 1 ? " library reloaded" : " libraries reloaded") +
                      (stopped ? ", " + std::to_string(stopped) + " stopped." : ".");
}
