/*
 * Copies a GPU texture's first level into plain memory by way of a staging texture the CPU can
 * map. Copy queues the GPU's work and sets copied_; TakeCopied maps the result, strips the row
 * padding and spends that flag. Read does both at once. The staging texture stays between calls
 * and is replaced when the source's size or format changes.
 */
#include "gfx/PackedPixels.h"

#include <cstring>

std::size_t PixelBytes(DXGI_FORMAT format) {
    switch (format) {
        case DXGI_FORMAT_R8G8B8A8_UNORM:
        case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        case DXGI_FORMAT_R8G8B8A8_TYPELESS:
        case DXGI_FORMAT_B8G8R8A8_UNORM:
        case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
        case DXGI_FORMAT_B8G8R8A8_TYPELESS:
        case DXGI_FORMAT_R10G10B10A2_UNORM:
        case DXGI_FORMAT_R11G11B10_FLOAT:
        case DXGI_FORMAT_R32_FLOAT: return 4;
        case DXGI_FORMAT_R16G16B16A16_FLOAT:
        case DXGI_FORMAT_R16G16B16A16_UNORM:
        case DXGI_FORMAT_R32G32_FLOAT: return 8;
        case DXGI_FORMAT_R32G32B32A32_FLOAT: return 16;
        default: return 0;
    }
}

std::size_t PackedImageBytes(unsigned width, unsigned height, DXGI_FORMAT format) {
    // Widened before multiplying. 1920 x 1080 at 4 bytes gives 8,294,400, and an unknown format
    // gives 0.
    return std::size_t(width) * height * PixelBytes(format);
}

bool StagingReader::Read(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11Texture2D* texture,
                         std::uint8_t* out, std::size_t capacity) {
    D3D11_TEXTURE2D_DESC desc = {};
    texture->GetDesc(&desc);
    return Copy(device, context, texture) && TakeCopied(context, desc.Width, desc.Height, desc.Format, out, capacity);
}

bool StagingReader::Copy(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11Texture2D* texture) {
    // Cleared first, so a Copy that fails cannot leave an older image to be taken as the new one.
    copied_ = false;
    D3D11_TEXTURE2D_DESC desc = {};
    texture->GetDesc(&desc);
    if (PixelBytes(desc.Format) == 0) return false;
    if (!staging_ || desc_.Width != desc.Width || desc_.Height != desc.Height || desc_.Format != desc.Format) {
        Release();
        // Size and format must match the source for the copy. The fields below are then changed to
        // what a staging texture needs: one level, one slice, no multisampling, no bind flags and
        // CPU read access.
        desc_ = desc;
        desc_.MipLevels = 1;
        desc_.ArraySize = 1;
        desc_.SampleDesc.Count = 1;
        desc_.SampleDesc.Quality = 0;
        desc_.Usage = D3D11_USAGE_STAGING;
        desc_.BindFlags = 0;
        desc_.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        desc_.MiscFlags = 0;
        if (FAILED(device->CreateTexture2D(&desc_, nullptr, &staging_))) {
            staging_ = nullptr;
            return false;
        }
    }
    // This only queues the copy; the GPU may carry it out later.
    context->CopySubresourceRegion(staging_, 0, 0, 0, 0, texture, 0, nullptr);
    copied_ = true;
    return true;
}

bool StagingReader::TakeCopied(ID3D11DeviceContext* context, unsigned width, unsigned height, DXGI_FORMAT format,
                               std::uint8_t* out, std::size_t capacity) {
    // The capacity test is what keeps the row copies below inside `out`.
    const bool matches = copied_ && desc_.Width == width && desc_.Height == height && desc_.Format == format &&
                         PackedImageBytes(width, height, format) <= capacity;
    // A copy is spent by the attempt, even when the size, format or capacity does not fit.
    copied_ = false;
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // Without the do-not-wait flag, Map blocks until the GPU has finished the copy, so calling
    // this straight after Copy costs the wait.
    if (!matches || FAILED(context->Map(staging_, 0, D3D11_MAP_READ, 0, &mapped))) return false;
    const std::size_t rowBytes = std::size_t(width) * PixelBytes(format);
    // The driver may pad rows: 100 four-byte pixels take 400 bytes, but RowPitch can be larger.
    // Hence one copy per row, with a different step on each side.
    for (UINT y = 0; y < height; ++y)
        std::memcpy(out + y * rowBytes, static_cast<const std::uint8_t*>(mapped.pData) + std::size_t(y) * mapped.RowPitch,
                    rowBytes);
    context->Unmap(staging_, 0);
    return true;
}

void StagingReader::Release() {
    if (staging_) staging_->Release();
    staging_ = nullptr;
    copied_ = false;
}
