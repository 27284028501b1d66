// The Properties window (output size, block loading, frame rate, adapter and
// every loaded library) and one window per instance with its editors.
#include "ui/PropertiesPanel.h"

#include <cstdint>
#include <cfloat>
#include <cstdio>

#include "block/BlockApi.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "gfx/D3D11Renderer.h"
#include "imgui.h"
#include "platform/OpenFolder.h"
#include "ui/EditTracker.h"
#include "ui/GlyphCoverage.h"
#include "ui/PropertyEditors.h"

namespace {
const ImVec4 kWarning(1.0f, 0.6f, 0.3f, 1.0f);
// Instance windows fit their rows; long lines wrap at this width instead of widening them.
constexpr float kWrapWidth = 520.0f;

// What can be done with a library, faulted or not.
void LibraryButtons(BlockModule& module, const std::function<void(BlockModule*)>& addInstance,
                    const std::function<void(BlockModule*)>& unloadLibrary) {
    if (!module.faulted) {
        if (ImGui::Button("Add Instance") && addInstance) addInstance(&module);
        ImGui::SameLine();
    }
    if (ImGui::Button("Unload Library") && unloadLibrary) unloadLibrary(&module);
}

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
    if (!module.noticeLine.empty()) {
        glyphs.Note(module.noticeLine);
        ImGui::PushStyleColor(ImGuiCol_Text, kWarning);
        ImGui::TextWrapped("    %s", module.noticeLine.c_str());
        ImGui::PopStyleColor();
    }
    if (module.faulted) {
        // The window has a fixed width; the dump's path must not be cut off.
        glyphs.Note(module.faultLine);
        ImGui::TextWrapped("    %s", module.faultLine.c_str());
        return;
    }
    auto purge = [&] { BLOCK_CALL(module.api, MorvanePurgeVRAMPool)(); };
    if (ImGui::Button("Purge VRAM..") && module.api.MorvanePurgeVRAMPool) module.Guarded(purge);
    ImGui::SameLine();
}

void DurationLines(const BlockInstance& instance) {
    if (instance.hasLayerDuration) ImGui::Text("Layer Duration: %.2f seconds", instance.layerDuration);
    if (instance.hasBlockDuration) ImGui::Text("Block Duration: %.2f seconds", instance.blockDuration);
}

// A window is no taller than the room between its top and the bottom of
// Tavrin's window, however many rows it has: the rest scrolls, so every
// editor can be reached.
constexpr float kBottomMargin = 10.0f;
constexpr float kLeastHeight = 80.0f;

float RoomBelow(float top) {
    const float room = ImGui::GetIO().DisplaySize.y - top - kBottomMargin;
    return room > kLeastHeight ? room : kLeastHeight;
}

void FitAboveBottom(ImGuiSizeCallbackData* data) {
    const float room = RoomBelow(data->Pos.y);
    if (data->DesiredSize.y > room) data->DesiredSize.y = room;
}

void LimitNextWindowHeight() {
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, FLT_MAX), &FitAboveBottom);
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
    const float fitted = contents > height ? contents : height;
    const float room = RoomBelow(ImGui::GetWindowPos().y);
    return fitted < room ? fitted : room;
}
}  // namespace

namespace {
void TrackOutputSize(EditTracker& edits, int* width, int* height, int widthBefore, int heightBefore, bool active) {
    edits.Track(width, active, [&] {
        return std::function<bool(UndoStep*)>([=](UndoStep* step) {
            const int w = *width, h = *height;
            if (w == widthBefore && h == heightBefore) return false;
            step->instance = 0;
            step->name = "output size";
            step->undo = [=] {
                *width = widthBefore;
                *height = heightBefore;
            };
            step->redo = [=] {
                *width = w;
                *height = h;
            };
            return true;
        });
    });
}
}  // namespace

int VramMegabytes(std::uint64_t bytes) { return static_cast<int>(bytes >> 10); }

float PropertiesWindow::Draw(int* outputWidth, int* outputHeight, const D3D11Renderer* renderer,
                             const std::string& deviceLossLine, const std::vector<BlockModule*>& modules, GlyphCoverage& glyphs,
                             const std::function<void()>& loadBlock,
                             const std::function<void(BlockModule*)>& addInstance,
                             const std::function<void(BlockModule*)>& unloadLibrary) {
    ImGui::SetNextWindowSize(ImVec2(800, 0), ImGuiCond_Always);
    // Placed once; a window the user moved comes back where imgui.ini keeps it.
    ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
    LimitNextWindowHeight();
    ImGui::Begin("Properties");
    const int widthBefore = *outputWidth, heightBefore = *outputHeight;
    ImGui::BeginGroup();
    ImGui::InputInt("Output Width", outputWidth, 1, 100);
    ImGui::InputInt("Output Height", outputHeight, 1, 100);
    ImGui::EndGroup();
    if (edits) TrackOutputSize(*edits, outputWidth, outputHeight, widthBefore, heightBefore, ImGui::IsItemActive());
    if (ImGui::Button("Load Block..") && loadBlock) loadBlock();
    const float framerate = ImGui::GetIO().Framerate;
    ImGui::Text("Application average %.3f ms/frame (%.1f FPS)", static_cast<double>(1000.0f / framerate),
                static_cast<double>(framerate));
    if (renderer) {
        glyphs.Note(renderer->GetAdapterDescription());
        ImGui::TextUnformatted(renderer->GetAdapterDescription().c_str());
    }
    if (!deviceLossLine.empty()) {
        glyphs.Note(deviceLossLine);
        ImGui::PushStyleColor(ImGuiCol_Text, kWarning);
        ImGui::TextWrapped("%s", deviceLossLine.c_str());
        ImGui::PopStyleColor();
    }
    for (std::size_t m = 0; m < modules.size(); ++m) {
        // Every module has a "Purge VRAM.." button: the ID keeps them apart.
        ImGui::PushID(static_cast<int>(m));
        ModuleLines(*modules[m], glyphs);
        LibraryButtons(*modules[m], addInstance, unloadLibrary);
        ImGui::PopID();
    }
    const float height = FittedWindowHeight();
    ImGui::End();
    return height;
}

float InstanceWindows::Draw(int index, BlockInstance& instance, float y, GlyphCoverage& glyphs,
                            const std::function<void(BlockInstance*)>& resetValues,
                            const std::function<void(BlockInstance*)>& removeInstance,
                            const std::function<void(BlockModule*)>& unloadLibrary,
                            const std::function<void(BlockModule*)>& reloadWithoutValues) {
    ImGui::SetNextWindowSize(ImVec2(0, 0), ImGuiCond_Always);
    ImGui::SetNextWindowPos(ImVec2(10, y), ImGuiCond_FirstUseEver);
    LimitNextWindowHeight();
    char title[256];
    std::snprintf(title, sizeof title, "Instance %d Properties", index);
    ImGui::Begin(title);
    // Right after Begin, the last item is the title bar.
    if (ImGui::BeginPopupContextItem("instance")) {
        if (ImGui::MenuItem("Reset All to the Block's Values", nullptr, false, !instance.owner->faulted) && resetValues)
            resetValues(&instance);
        if (ImGui::MenuItem("Remove Instance") && removeInstance) removeInstance(&instance);
        ImGui::EndPopup();
    }
    ImGui::Text("Block: %s", instance.owner->path.c_str());
    if (!instance.reloadLine.empty()) ImGui::TextUnformatted(instance.reloadLine.c_str());
    if (!instance.owner->noticeLine.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, kWarning);
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kWrapWidth);
        ImGui::TextUnformatted(instance.owner->noticeLine.c_str());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
    }
    if (instance.owner->faulted) {
        // A fault in rediscovery may have left the rows half built: no editors.
        // The line wraps, so a dump's path is never cut off.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kWrapWidth);
        ImGui::TextUnformatted(instance.owner->faultLine.c_str());
        ImGui::PopTextWrapPos();
        if (ImGui::SmallButton("Unload Library") && unloadLibrary) unloadLibrary(instance.owner);
        ImGui::SameLine();
        if (instance.owner->faultedRestoring) {
            if (ImGui::SmallButton("Reload Without Saved Values") && reloadWithoutValues)
                reloadWithoutValues(instance.owner);
            ImGui::SameLine();
        }
        if (ImGui::SmallButton("Copy")) ImGui::SetClipboardText(instance.owner->faultLine.c_str());
        if (!instance.owner->faultDumpPath.empty()) {
            ImGui::SameLine();
            if (ImGui::SmallButton("Open Dump Folder")) OpenFolderOf(instance.owner->faultDumpPath);
        }
    } else {
        DurationLines(instance);
        NoteInstanceTexts(instance, glyphs);
        EditorContext context;
        context.number = index;
        context.all = all;
        context.edits = edits;
        context.automation = automation;
        context.audioMapping = audioMapping;
        context.inputs = inputs;
        context.commands = commands;
        DrawInstanceEditors(instance, context);
    }
    const float height = FittedWindowHeight();
    ImGui::End();
    return height;
}
