// The windows' part of a frame. Each instance's value pump runs right before
// its window, hidden windows or not, so an edit made in one frame reaches the
// block in the next, and every block sees its calls in the same order.
#include <windows.h>

#include "app/HostApp.h"
#include "inputs/InstanceSerials.h"
#include "block/BlockInstance.h"
#include "block/ValuePump.h"
#include "gfx/D3D11Renderer.h"
#include "gfx/FrameMath.h"
#include "gfx/RenderTarget.h"
#include "platform/FileDialog.h"
#include "ui/HostUi.h"
#include "ui/PanelArea.h"

// Swaps blockOutput for a target of the typed size. DrawUi calls this every frame, and
// OutputSizeApplies turns it into a no-op unless the size differs from the current target's and
// can be used.
void HostApp::ApplyOutputSize() {
    if (!blockOutput || !OutputSizeApplies(outputWidth, outputHeight, blockOutput->width, blockOutput->height))
        return;
    blockOutput->Release();
    blockOutput = new RenderTarget();
    renderer->CreateRenderTarget(blockOutput, outputWidth, outputHeight, static_cast<DXGI_FORMAT>(outputFormat));
}

void HostApp::DrawUi() {
    if (!ui) return;
    const bool canDraw = renderer && renderer->backBufferRtv;
    if (timingFrame) timings.BeginUi();
    ui->BeginFrame(canDraw);
    TransportWindow::TakeKeys(transport, timecode.Chasing(), commands);
    CueWindow::TakeKeys(commands);
    AudioWindow::TakeKeys(commands);
    TakeUndoKeys(commands);

    TileGrid grid;
    if (renderer && blockOutput) {
        grid.count = static_cast<int>(instances.size());
        grid.tileWidth = blockOutput->width;
        grid.tileHeight = blockOutput->height;
        grid.area = tileArea;
    }
    ui->tiles.HandleInput(grid, &soloInstance);
    ui->tiles.DrawSoloPicture(soloInstance, soloPicture);
    int menuInstance = -1;
    const TileMenuChoice choice = ui->tiles.DrawMenu(static_cast<int>(instances.size()), &menuInstance);
    if (choice == TileMenuChoice::Copy) {
        pendingCapture = Capture::Clipboard;
        captureInstance = menuInstance;
    } else if (choice == TileMenuChoice::SavePng) {
        const std::string path = AskForFile(window, true, "PNG Images (*.png)\0*.png\0All Files (*.*)\0*.*\0",
                                            "Save Frame as PNG", OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR,
                                            "png");
        if (!path.empty() && menuInstance >= 0 && static_cast<std::size_t>(menuInstance) < instances.size()) {
            HostCommand save = Cmd::SaveFrame{BySerial(SerialOf(*instances[static_cast<std::size_t>(menuInstance)])), path};
            save.tell = true;
            Post(save, CommandSender::Window);
        }
    }

    const bool panels = !ui->tiles.panelsHidden;
    float propertiesHeight = 0.0f;
    if (panels)
        propertiesHeight = ui->properties.Draw(&outputWidth, &outputHeight, renderer, deviceLossLine, modules, ui->glyphs, ui->loadBlock,
                                               ui->addInstance, ui->unloadLibrary);
    ApplyOutputSize();

    if (!modules.empty() && !instances.empty()) {
        ui->instanceWindows.all = &instances;
        float y = propertiesHeight + 10 + 10;
        for (std::size_t k = 0; k < instances.size(); ++k) {
            BlockInstance& instance = *instances[k];
            if (timingFrame) timings.BeginPump();
            PumpInstance(instance, generatedValues);
            if (timingFrame) timings.EndPump(&instance);
            ResetContextAfterFault();
            if (panels)
                y += ui->instanceWindows.Draw(static_cast<int>(k), instance, y, ui->glyphs, ui->resetValues,
                                              ui->removeInstance, ui->unloadLibrary, ui->reloadWithoutValues);
        }
    }
    if (panels) ui->DrawToolWindows(window, instances, inputs, timings, commands);
    if (panels && ui->showTransport) ui->transport.Draw(&ui->showTransport, transport, shownTime, instances, timecode, commands);
    if (panels && ui->showCues)
        ui->cues.Draw(&ui->showCues, cues, instances, !transport.Playing() && !timecode.Chasing() && !render, cueTrigger, commands);
    if (panels && ui->showAudio) ui->audio.Draw(&ui->showAudio, window, inputs, shownTime, commands);
    if (panels && ui->showOutputs) ui->outputs.Draw(&ui->showOutputs, outputs, instances, commands);
    if (panels && ui->showRemote) ui->remote.Draw(&ui->showRemote, remote, commands);
    // A running render's window shows even with the panels hidden: its Cancel must stay in reach.
    if (ui->showRender || render) {
        ui->showRender = true;
        ui->renderWindow.Draw(&ui->showRender, window, render, renderOutcome, commands);
    }

    ui->edits.EndFrame();
    ui->EndFrame();
    // Where this frame's windows are: the next frame lays its tiles out around them.
    panelCount = ShownPanelRects(panelRects, kMostPanels);
    ResetContextAfterFault();
    if (canDraw) ui->DrawInto(renderer->context, renderer->backBufferRtv);
}
