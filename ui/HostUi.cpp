#include "ui/HostUi.h"

#include <d3d11.h>

#include "block/BlockLog.h"
#include "gfx/FrameMath.h"
#include "imgui.h"
#include "imgui_impl_dx11.h"
#include "imgui_impl_win32.h"
#include "imgui_internal.h"
#include "inputs/HostInputs.h"
#include "platform/Stalls.h"
#include "ui/ViewWindows.h"

bool* HostUi::WindowShown(const std::string& title) {
    const ViewWindowRow* row = FindViewWindow(title.c_str());
    return row ? &(this->*row->shown) : nullptr;
}

extern LRESULT ImGui_ImplWin32_WndProcHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

bool HostUi::HandleWindowMessageWithoutUi(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ImGui_ImplWin32_WndProcHandler(window, message, wParam, lParam) != 0;
}

bool HostUi::HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only the press is taken: a release Dear ImGui never saw pressed is
    // harmless, one it saw pressed (in a text field) must reach it.
    if (message == WM_KEYDOWN && wParam == VK_TAB && ImGui::GetCurrentContext() && !ImGui::GetIO().WantTextInput) {
        // Held down, Tab repeats: one toggle per press.
        if ((lParam & (1 << 30)) == 0) tiles.panelsHidden = !tiles.panelsHidden;
        return true;
    }
    return HandleWindowMessageWithoutUi(window, message, wParam, lParam);
}

void HostUi::ReadAltAgain() {
    if (!ImGui::GetCurrentContext()) return;
    ImGuiIO& io = ImGui::GetIO();
    for (int key : {VK_MENU, VK_LMENU, VK_RMENU}) io.KeysDown[key] = (GetKeyState(key) & 0x8000) != 0;
    io.KeyAlt = io.KeysDown[VK_MENU];
}

void HostUi::Init(HWND window, ID3D11Device* device, ID3D11DeviceContext* context) {
    ImGui::CreateContext();
    ImGui_ImplWin32_Init(window);
    ImGui_ImplDX11_Init(device, context);
    ImGui::StyleColorsDark();
    // Opaque: a window over another (Outputs over Audio) must not show the other's text through it.
    ImGuiStyle& style = ImGui::GetStyle();
    style.Colors[ImGuiCol_WindowBg].w = 1.0f;
    style.Colors[ImGuiCol_PopupBg].w = 1.0f;
}

void HostUi::Shutdown() {
    if (!ImGui::GetCurrentContext()) return;
    // The renderer back end holds device references whenever it was set up,
    // even when a failed resize has since taken the back buffer's view.
    if (ImGui::GetIO().BackendRendererUserData) ImGui_ImplDX11_Shutdown();
    ImGui_ImplWin32_Shutdown();
    ImGui::DestroyContext();
}

void HostUi::ReleaseDeviceObjects() {
    if (ImGui::GetCurrentContext() && ImGui::GetIO().BackendRendererUserData) ImGui_ImplDX11_Shutdown();
}

void HostUi::UseDevice(ID3D11Device* device, ID3D11DeviceContext* context) {
    if (ImGui::GetCurrentContext() && !ImGui::GetIO().BackendRendererUserData) ImGui_ImplDX11_Init(device, context);
}

float HostUi::Framerate() const { return ImGui::GetCurrentContext() ? ImGui::GetIO().Framerate : 0.0f; }

// Dear ImGui's atlas can change only between frames: characters noted in one
// frame draw from the next.
void HostUi::UpdateFontAtlas() {
    if (!glyphs.HasNew()) return;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    const std::vector<std::uint16_t>& ranges = glyphs.TakeRanges();
    systemFonts.Rebuild(atlas, glyphs.Characters(), ranges);
    atlas->Build();
    // The back end makes its font texture anew from the rebuilt atlas.
    if (ImGui::GetIO().BackendRendererUserData) ImGui_ImplDX11_InvalidateDeviceObjects();
}

void HostUi::BeginFrame(bool canDraw) {
    UpdateFontAtlas();
    if (canDraw) ImGui_ImplDX11_NewFrame();
    ImGui_ImplWin32_NewFrame();
    // The time since the last frame less what was not frame time: the first
    // frame's includes starting up and the command line's blocks, and a
    // frame after a load or a dialog its time. Counted, it would hold the
    // averaged frame rate down for a hundred frames and the clock, which
    // steps by it, would race ahead.
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = FrameTimeWithoutStalls(io.DeltaTime, TakeStalls(), ImGui::GetFrameCount() == 0);
    ImGui::NewFrame();
    const ImGuiContext& context = *ImGui::GetCurrentContext();
    const int window = IM_ARRAYSIZE(context.FramerateSecPerFrame);
    if (context.FramerateSecPerFrameCount < window)
        io.Framerate = FramerateWhileWindowFills(context.FramerateSecPerFrame, context.FramerateSecPerFrameCount, window);
}

void HostUi::DrawToolWindows(HWND owner, const std::vector<BlockInstance*>& instances, HostInputs& inputs,
                             FrameTimings& frameTimings, CommandQueue& commands) {
    if (showBlockLog) blockLog.Draw(TheBlockLog(), &showBlockLog, glyphs, owner);
    if (showDmx) dmx.Draw(&showDmx, instances, inputs, commands);
    if (showTimings) timings.Draw(&showTimings, frameTimings, instances);
    if (showOsc) osc.Draw(&showOsc, inputs.osc, commands);
    automation.Draw(instances, edits, commands);
    audioMapping.Draw(instances, inputs.audio, edits, commands);
}

void HostUi::EndFrame() { ImGui::Render(); }

void HostUi::DrawInto(ID3D11DeviceContext* context, ID3D11RenderTargetView* backBufferRtv) {
    context->OMSetRenderTargets(1, &backBufferRtv, nullptr);
    ImGui_ImplDX11_RenderDrawData(ImGui::GetDrawData());
}
