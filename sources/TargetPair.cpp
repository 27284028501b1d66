/*
 * Keeps two textures of one size and format and alternates between them. Prepare has to succeed
 * first; the caller then draws through Next(), and Hand gives out that picture and flips the
 * index.
 */
#include "sources/TargetPair.h"

#include "gfx/RenderTarget.h"

bool TargetPair::Prepare(ID3D11Device* device, unsigned width, unsigned height, DXGI_FORMAT format) {
    if (textures_[0] && width == width_ && height == height_ && format == format_) return true;
    Release();
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = desc.ArraySize = desc.SampleDesc.Count = 1;
    desc.Format = format;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
    for (int i = 0; i < 2; ++i)
        if (FAILED(device->CreateTexture2D(&desc, nullptr, &textures_[i])) ||
            FAILED(device->CreateRenderTargetView(textures_[i], nullptr, &views_[i])) ||
            FAILED(device->CreateShaderResourceView(textures_[i], nullptr, &shaderViews_[i]))) {
            // The second pass can fail with the first target already made, so both go; the null
            // textures_[0] makes the next call try again.
            Release();
            return false;
        }
    width_ = width;
    height_ = height;
    format_ = format;
    return true;
}

// The added references keep a handed picture alive after Release, which drops only the pair's own.
void TargetPair::Hand(ID3D11Texture2D** texture, ID3D11ShaderResourceView** view) {
    *texture = textures_[next_];
    *view = shaderViews_[next_];
    (*texture)->AddRef();
    (*view)->AddRef();
    // 0 becomes 1 and 1 becomes 0.
    next_ ^= 1;
}

void TargetPair::Release() {
    for (int i = 0; i < 2; ++i) {
        SafeRelease(shaderViews_[i]);
        SafeRelease(views_[i]);
        SafeRelease(textures_[i]);
    }
    width_ = height_ = 0;
    format_ = DXGI_FORMAT_UNKNOWN;
}
