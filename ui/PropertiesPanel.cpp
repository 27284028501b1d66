// The Properties panel: output size, block loading, frame rate, adapter and
// every loaded library, then one window per instance with its editors.
#include <cstdint>
#include <cstdio>

#include "app/HostApp.h"
#include "block/BlockApi.h"
#include "block/BlockInstance.h"
#include "block/BlockLog.h"
#include "block/BlockModule.h"
#include "gfx/D3D11Renderer.h"
#include "imgui.h"
#include "imgui_impl_dx11.h"
#include "imgui_impl_win32.h"
#include "ui/PropertiesPanel.h"
#include "ui/PropertyEditors.h"

namespace {
constexpr int kMinOutputSize = 4;
constexpr int kMaxOutputSize = 16384;

void ModuleLines(BlockModule& module, GlyphCoverage& glyphs) {
    module.ReadInfo();
    glyphs.Note(module.path);
    glyphs.Note(module.versionText);
    glyphs.Note(module.creatorsText);
    ImGui::Text("Block: %s (%d instances) :%s", module.path.c_str(), static_cast<int>(module.instances.size()),
                module.isolated ? " [isolated]" : "");
    ImGui::Text("    Version: %s", module.versionText);
    ImGui::Text("    Creator: %s", module.creatorsText);
    ImGui::Text("    VRAM Used: %d mb", VramMegabytes(module.vramUsage));
    if (!module.pathNote.empty()) {
        glyphs.Note(module.pathNote);
        ImGui::TextWrapped("    %s", module.pathNote.c_str());
    }
    if (module.faulted) {
        // The window has a fixed width; the dump's path must not be cut off.
        glyphs.Note(module.faultLine);
        ImGui::TextWrapped("    %s", module.faultLine.c_str());
        return;
    }
    auto purge = [&] { BLOCK_CALL(module.api, MorvanePurgeVRAMPool)(); };
    if (ImGui::Button("Purge VRAM..") && module.api.MorvanePurgeVRAMPool) module.Guarded(purge);
}

// The duration queries go to the library's current document, which is that of
// the instance a call last made current; every instance loads the same file.
void ReadDurations(BlockInstance& instance) {
    const BlockApiTable& api = instance.owner->api;
    instance.hasLayerDuration = instance.currentLayer && api.MorvaneGetLayerDuration &&
                                BLOCK_CALL(api, MorvaneGetLayerDuration)(&instance.layerDuration,
                                                                         instance.currentLayer->guid.c_str()) != 0;
    instance.hasBlockDuration =
        api.MorvaneGetBlockDuration && BLOCK_CALL(api, MorvaneGetBlockDuration)(&instance.blockDuration) != 0;
}

void DurationLines(const BlockInstance& instance) {
    if (instance.hasLayerDuration) ImGui::Text("Layer Duration: %.2f seconds", instance.layerDuration);
    if (instance.hasBlockDuration) ImGui::Text("Block Duration: %.2f seconds", instance.blockDuration);
}

// Everything one instance window needs from its block, as one guarded section.
void PumpInstance(BlockInstance& instance, GeneratedArrayValues& generated) {
    auto pump = [&] {
        ReadDurations(instance);
        PumpInstanceValues(instance, generated);
    };
    instance.owner->Guarded(pump);
}

// An auto-fitting window takes the size of last frame's contents, so in the
// frame a block is loaded the "Properties" window is still short by the new
// library's lines, and a window shown for the first time has no height yet.
// A window placed below one of them in that frame would cover its rows; the
// height the contents need now is what it must clear.
float FittedWindowHeight() {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float contents = ImGui::GetCursorPosY() - style.ItemSpacing.y + style.WindowPadding.y;
    const float height = ImGui::GetWindowHeight();
    return contents > height ? contents : height;
}
}  // namespace

int VramMegabytes(std::uint64_t bytes) { return static_cast<int>(bytes >> 10); }

bool OutputSizeApplies(int width, int height, int currentWidth, int currentHeight) {
    if (width == currentWidth && height == currentHeight) return false;
    return width >= kMinOutputSize && width <= kMaxOutputSize && height >= kMinOutputSize &&
           height <= kMaxOutputSize;
}

void HostApp::ApplyOutputSize() {
    if (!blockOutput || !OutputSizeApplies(outputWidth, outputHeight, blockOutput->width, blockOutput->height))
        return;
    blockOutput->Release();
    blockOutput = new RenderTarget();
    renderer->CreateRenderTarget(blockOutput, outputWidth, outputHeight, static_cast<DXGI_FORMAT>(outputFormat));
}

// Dear ImGui's atlas can change only between frames: characters noted in one
// frame draw from the next.
void HostApp::UpdateFontAtlas() {
    if (!glyphs.HasNew()) return;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    const std::vector<std::uint16_t>& ranges = glyphs.TakeRanges();
    systemFonts.Rebuild(atlas, glyphs.Characters(), ranges);
    atlas->Build();
    // The back end makes its font texture anew from the rebuilt atlas.
    if (ImGui::GetIO().BackendRendererUserData) ImGui_ImplDX11_InvalidateDeviceObjects();
}

void HostApp::DrawUi() {
    const bool canDraw = renderer && renderer->backBufferRtv;
    if (timingFrame) timings.BeginUi();
    UpdateFontAtlas();
    if (canDraw) ImGui_ImplDX11_NewFrame();
    ImGui_ImplWin32_NewFrame();
    ImGui::NewFrame();

    HandleViewInput();
    DrawSoloPicture();
    DrawTileMenu();

    float propertiesHeight = 0.0f;
    if (panelsHidden) {
        ApplyOutputSize();
    } else {
        ImGui::SetNextWindowSize(ImVec2(800, 0), ImGuiCond_Always);
        ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_Once);
        ImGui::Begin("Properties");
        ImGui::InputInt("Output Width", &outputWidth, 1, 100);
        ImGui::InputInt("Output Height", &outputHeight, 1, 100);
        ApplyOutputSize();
        if (ImGui::Button("Load Block..")) ChooseBlockFile(window);
        const float framerate = ImGui::GetIO().Framerate;
        ImGui::Text("Application average %.3f ms/frame (%.1f FPS)", static_cast<double>(1000.0f / framerate),
                    static_cast<double>(framerate));
        if (renderer) {
            glyphs.Note(renderer->GetAdapterDescription());
            ImGui::TextUnformatted(renderer->GetAdapterDescription().c_str());
        }
        for (std::size_t m = 0; m < modules.size(); ++m) {
            // Every module has a "Purge VRAM.." button: the ID keeps them apart.
            ImGui::PushID(static_cast<int>(m));
            ModuleLines(*modules[m], glyphs);
            ImGui::PopID();
        }
        propertiesHeight = FittedWindowHeight();
        ImGui::End();
    }

    if (!modules.empty() && !instances.empty()) {
        float y = propertiesHeight + 10 + 10;
        for (std::size_t k = 0; k < instances.size(); ++k) {
            BlockInstance& instance = *instances[k];
            // Values reach the block every frame, hidden windows or not.
            if (timingFrame) timings.BeginPump();
            PumpInstance(instance, generatedValues);
            if (timingFrame) timings.EndPump(&instance);
            ResetContextAfterFault();
            if (panelsHidden) continue;
            ImGui::SetNextWindowSize(ImVec2(0, 0), ImGuiCond_Always);
            ImGui::SetNextWindowPos(ImVec2(10, y), ImGuiCond_Once);
            char title[256];
            std::snprintf(title, sizeof title, "Instance %d Properties", static_cast<int>(k));
            ImGui::Begin(title);
            ImGui::Text("Block: %s", instance.owner->path.c_str());
            if (!instance.reloadLine.empty()) ImGui::TextUnformatted(instance.reloadLine.c_str());
            if (instance.owner->faulted) {
                // A fault in rediscovery may have left the rows half built: no editors.
                ImGui::TextUnformatted(instance.owner->faultLine.c_str());
            } else {
                DurationLines(instance);
                NoteInstanceTexts(instance, glyphs);
                DrawInstanceEditors(instance);
            }
            y += FittedWindowHeight();
            ImGui::End();
        }
    }

    if (showBlockLog && !panelsHidden) blockLogWindow.Draw(TheBlockLog(), &showBlockLog, glyphs, window);
    if (showDmx && !panelsHidden) DrawDmxWindow();
    if (showTimings && !panelsHidden) timings.Draw(&showTimings, instances);

    ImGui::Render();
    ResetContextAfterFault();
    if (canDraw) {
        renderer->context->OMSetRenderTargets(1, &renderer->backBufferRtv, nullptr);
        ImGui_ImplDX11_RenderDrawData(ImGui::GetDrawData());
    }
}
