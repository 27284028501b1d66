#include "gfx/TextureReadback.h"

#include <cstring>

std::vector<std::uint32_t> ReadPixels(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11Texture2D* texture,
                                      unsigned* width, unsigned* height) {
    D3D11_TEXTURE2D_DESC desc = {};
    texture->GetDesc(&desc);
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    ID3D11Texture2D* staging = nullptr;
    std::vector<std::uint32_t> pixels;
    if (FAILED(device->CreateTexture2D(&desc, nullptr, &staging))) return pixels;
    context->CopyResource(staging, texture);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped))) {
        pixels.resize(std::size_t(desc.Width) * desc.Height);
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&pixels[std::size_t(y) * desc.Width], static_cast<const char*>(mapped.pData) + y * mapped.RowPitch,
                        desc.Width * 4);
        context->Unmap(staging, 0);
    }
    staging->Release();
    if (width) *width = desc.Width;
    if (height) *height = desc.Height;
    return pixels;
}
