#include "app/HostApp.h"
#include "gfx/D3D11Renderer.h"
#include "imgui.h"
#include "imgui_impl_dx11.h"
#include "imgui_impl_win32.h"

void HostApp::DrawUi() {
    const bool canDraw = renderer && renderer->backBufferRtv;
    if (canDraw) ImGui_ImplDX11_NewFrame();
    ImGui_ImplWin32_NewFrame();
    ImGui::NewFrame();

    ImGui::Render();
    if (canDraw) {
        renderer->context->OMSetRenderTargets(1, &renderer->backBufferRtv, nullptr);
        ImGui_ImplDX11_RenderDrawData(ImGui::GetDrawData());
    }
}
