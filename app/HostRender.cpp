// The offline render's side of the host: starting one at the render's output
// size, the frame's clock while it runs, and what is said when it ends.
#include <windows.h>

#include "app/HostApp.h"
#include "block/BlockInstance.h"
#include "block/BlockLog.h"
#include "block/BlockModule.h"
#include "gfx/D3D11Renderer.h"
#include "gfx/FrameMath.h"
#include "gfx/RenderTarget.h"
#include "offline/OfflineRender.h"
#include "platform/Console.h"
#include "ui/HostUi.h"

namespace {
// Each line goes to the block log and to the console, so progress shows in both places.
void SayRenderLine(const std::string& text) {
    BlockLogLine line;
    line.block = "tavrin";
    line.text = text;
    TheBlockLog().Add(line);
    WriteConsoleLine(text);
}
}  // namespace

bool HostApp::Rendering() const { return render != nullptr; }

// The checks down to the faulted blocks change nothing in the host, so a refusal there leaves it
// as it was. The error pointer is written through at once and must not be null.
bool HostApp::StartRender(const RenderSettings& settings, std::string* error) {
    if (render) {
        *error = "a render is running";
        return false;
    }
    *error = RenderSettingsProblem(settings);
    if (!error->empty()) return false;
    if (!renderer || !renderer->device) {
        *error = "there is no Direct3D device";
        return false;
    }
    if (instances.empty()) {
        *error = "no block is loaded";
        return false;
    }
    for (const BlockModule* module : modules)
        if (module->faulted) {
            *error = "the block " + module->path + " has stopped (" + module->faultLine + "); reload it first";
            return false;
        }
    // A width of 0 keeps the output size already set.
    if (settings.width > 0) {
        outputWidth = settings.width;
        outputHeight = settings.height;
    }
    // Started minimised, the window has made no targets yet: the render needs none of its size.
    if (!blockOutput) MakeTargets(2 * (outputWidth > 0 ? outputWidth : 960), 2 * (outputHeight > 0 ? outputHeight : 540));
    ApplyOutputSize();
    if (settings.width > 0) {
        // The size reached is compared with the size asked for: if 3840 x 2160 was asked and the
        // output has any other width or height, the render is refused.
        if (!blockOutput || blockOutput->width != settings.width || blockOutput->height != settings.height) {
            *error = "the device could not make an output of " + std::to_string(settings.width) + " x " +
                     std::to_string(settings.height);
            return false;
        }
    }
    if (!blockOutput || !blockOutput->texture) {
        *error = "there is no output to render into";
        return false;
    }
    std::vector<std::string> names;
    // Instances of one library share its path, so the position is passed too. EndRenderFrame
    // builds its name from the same two values.
    for (std::size_t i = 0; i < instances.size(); ++i)
        names.push_back(RenderInstanceName(instances[i]->owner->path, static_cast<int>(i)));
    D3D11_TEXTURE2D_DESC desc;
    // Size and format are read from the texture itself, which also covers a width of 0.
    blockOutput->texture->GetDesc(&desc);
    render = new OfflineRender();
    if (!render->Begin(settings, renderer->device, names, desc.Width, desc.Height, desc.Format, error)) {
        // Rendering() only tests this pointer, so a render that could not begin must not stay
        // behind.
        delete render;
        render = nullptr;
        return false;
    }
    // FinishRender puts this time back.
    liveTime_ = time;
    renderOutcome.clear();
    SayRenderLine("Rendering " + std::to_string(settings.frames) + " frames of " + std::to_string(names.size()) +
                  " instance" + (names.size() == 1 ? "" : "s") + " at " + std::to_string(desc.Width) + " x " +
                  std::to_string(desc.Height) + " into " + settings.folder);
    return true;
}

void HostApp::CancelRender() {
    if (render) render->Cancel();
}

// A faulted block stops the render, and the first one in list order is named. Over() is asked
// again at the end because Stop or EndFrame may have changed the answer; the render is then
// finished in the same call.
void HostApp::EndRenderFrame() {
    if (!render) return;
    if (!render->Over()) {
        for (std::size_t i = 0; i < instances.size(); ++i) {
            const BlockModule& module = *instances[i]->owner;
            if (!module.faulted) continue;
            render->Stop("at frame " + std::to_string(render->Frame()) + ", instance " +
                         RenderInstanceName(module.path, static_cast<int>(i)) + " stopped: " + module.faultLine);
            break;
        }
        render->EndFrame(renderer->context);
        std::string line;
        if (render->ProgressLineDue(&line)) SayRenderLine(line);
    }
    if (render->Over()) FinishRender();
}

// The render is deleted and the live time restored before renderFinished runs, so the callback
// finds Rendering() false.
void HostApp::FinishRender() {
    if (!render) return;
    renderSucceeded = render->Finish(&renderOutcome);
    delete render;
    render = nullptr;
    time = liveTime_;
    SayRenderLine(renderOutcome);
    if (renderFinished) renderFinished(renderSucceeded);
}

// One source gives each step: a render still going comes first, then a chased timecode, then the
// transport. A render that is over no longer drives the clock.
ClockStep HostApp::NextClockStep() {
    if (render && !render->Over()) return {render->FrameTime(), render->FrameDelta(), time};
    if (timecode.Chasing()) return timecode.Frame(time);
    return transport.Frame(time, FrameDelta(ui ? ui->Framerate() : 0.0f));
}
