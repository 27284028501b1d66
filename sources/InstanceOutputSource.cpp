/*
 * Keeps a private copy of the followed instance's output, remade when the size or format changes
 * and refilled at every TakeOutput.
 */
#include "sources/InstanceOutputSource.h"

void InstanceOutputSource::TakeOutput(ID3D11DeviceContext* context, ID3D11Texture2D* output) {
    D3D11_TEXTURE2D_DESC wanted = {};
    output->GetDesc(&wanted);
    D3D11_TEXTURE2D_DESC held = {};
    if (texture()) texture()->GetDesc(&held);
    // CopyResource needs both textures alike, so any difference here forces a new copy.
    if (!texture() || held.Width != wanted.Width || held.Height != wanted.Height || held.Format != wanted.Format) {
        // A copy of the output's size and format (the output size can change).
        ID3D11Device* device = nullptr;
        output->GetDevice(&device);
        D3D11_TEXTURE2D_DESC desc = wanted;
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        desc.CPUAccessFlags = 0;
        desc.MiscFlags = 0;
        ID3D11Texture2D* copy = nullptr;
        ID3D11ShaderResourceView* view = nullptr;
        const bool made = device && SUCCEEDED(device->CreateTexture2D(&desc, nullptr, &copy)) &&
                          SUCCEEDED(device->CreateShaderResourceView(copy, nullptr, &view));
        // GetDevice added a reference, which is given back whether or not the copy was made.
        if (device) device->Release();
        if (!made) {
            if (copy) copy->Release();
            // The previous picture and version stay, and the next TakeOutput tries again.
            return;
        }
        Replace(copy, view);
    }
    context->CopyResource(texture(), output);
    Touched();
}

void InstanceOutputSource::SetStill(const char* why) {
    // Compares pointers, not characters, so passing the same literal every frame costs nothing.
    if (why == still_) return;
    still_ = why;
    SetProblem(why ? why : "");
}
