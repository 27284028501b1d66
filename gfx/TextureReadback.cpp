#include "gfx/TextureReadback.h"

#include <cstring>

namespace {
// Formats whose pixels are four bytes, and whether red and blue trade places.
bool FourBytePixels(DXGI_FORMAT format, bool* swapRedBlue) {
    switch (format) {
        case DXGI_FORMAT_R8G8B8A8_UNORM:
        case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        case DXGI_FORMAT_R8G8B8A8_TYPELESS: *swapRedBlue = false; return true;
        case DXGI_FORMAT_B8G8R8A8_UNORM:
        case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
        case DXGI_FORMAT_B8G8R8A8_TYPELESS: *swapRedBlue = true; return true;
        default: return false;
    }
}
}  // namespace

std::vector<std::uint32_t> ReadPixels(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11Texture2D* texture,
                                      unsigned* width, unsigned* height) {
    // Nothing read, nothing to index: the sizes say 0 unless pixels come back.
    if (width) *width = 0;
    if (height) *height = 0;
    std::vector<std::uint32_t> pixels;
    D3D11_TEXTURE2D_DESC desc = {};
    texture->GetDesc(&desc);
    bool swapRedBlue = false;
    if (!FourBytePixels(desc.Format, &swapRedBlue)) return pixels;
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    ID3D11Texture2D* staging = nullptr;
    if (FAILED(device->CreateTexture2D(&desc, nullptr, &staging))) return pixels;
    context->CopySubresourceRegion(staging, 0, 0, 0, 0, texture, 0, nullptr);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped))) {
        pixels.resize(std::size_t(desc.Width) * desc.Height);
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&pixels[std::size_t(y) * desc.Width], static_cast<const char*>(mapped.pData) + y * mapped.RowPitch,
                        desc.Width * 4);
        context->Unmap(staging, 0);
        if (swapRedBlue)
            for (std::uint32_t& p : pixels) p = (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
        if (width) *width = desc.Width;
        if (height) *height = desc.Height;
    }
    staging->Release();
    return pixels;
}
