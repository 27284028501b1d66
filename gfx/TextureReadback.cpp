/*
 * Brings GPU textures into ordinary memory by way of a staging texture the CPU can map. Copy
 * queues the GPU's work, then TakeCopied or TakeCopiedRgba8 waits for it through MapCopied and
 * moves the rows out; Read does both in one call. copied_ marks a copy not yet taken, and desc_
 * records the staging texture's shape so that it can be reused. ReadPixels and ReadHalfFloatPixels
 * use a reader of their own for a single call and return an empty vector on failure.
 */
#include "gfx/TextureReadback.h"

#include <cstring>

#include <windows.h>

#include "gfx/PackedPixels.h"

bool StagingReader::Make(ID3D11Device* device, const D3D11_TEXTURE2D_DESC& like) {
    // Also drops a copy still waiting to be taken, since it lived in the old staging texture.
    Release();
    if (!device || PixelBytes(like.Format) == 0) return false;
    desc_ = like;
    // Size and format come from `like`; the rest is overwritten. Only the first mip of the first
    // slice is copied, and Direct3D rejects a staging texture that has bind flags.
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
        desc_ = {};
        return false;
    }
    return true;
}

bool StagingReader::Prepare(ID3D11Device* device, unsigned width, unsigned height, DXGI_FORMAT format) {
    // A matching texture is kept along with any copy waiting in it.
    if (staging_ && desc_.Width == width && desc_.Height == height && desc_.Format == format) return true;
    D3D11_TEXTURE2D_DESC like = {};
    like.Width = width;
    like.Height = height;
    like.Format = format;
    return Make(device, like);
}

bool StagingReader::Read(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11Texture2D* texture,
                         std::uint8_t* out, std::size_t capacity) {
    D3D11_TEXTURE2D_DESC desc = {};
    texture->GetDesc(&desc);
    return Copy(device, context, texture) && TakeCopied(context, desc.Width, desc.Height, desc.Format, out, capacity);
}

bool StagingReader::Copy(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11Texture2D* texture) {
    // Cleared first, so that when this copy fails an earlier one cannot be taken in its place.
    copied_ = false;
    D3D11_TEXTURE2D_DESC desc = {};
    texture->GetDesc(&desc);
    if (PixelBytes(desc.Format) == 0) return false;
    if (!staging_ || desc_.Width != desc.Width || desc_.Height != desc.Height || desc_.Format != desc.Format)
        if (!Make(device, desc)) return false;
    // A null box means the whole of subresource 0. The call only queues the copy; the waiting
    // happens in MapCopied.
    context->CopySubresourceRegion(staging_, 0, 0, 0, 0, texture, 0, nullptr);
    copied_ = true;
    return true;
}

// After true the caller must Unmap the staging texture; after false nothing is mapped.
bool StagingReader::MapCopied(ID3D11DeviceContext* context, unsigned width, unsigned height, DXGI_FORMAT format,
                              D3D11_MAPPED_SUBRESOURCE* mapped) {
    timedOut_ = false;
    const bool matches = copied_ && desc_.Width == width && desc_.Height == height && desc_.Format == format;
    // A copy is good for one attempt, whatever its outcome: a second take without a new Copy
    // returns false.
    copied_ = false;
    if (!matches) return false;
    const ULONGLONG deadline = GetTickCount64() + kGpuWaitLimitMs;
    HRESULT hr;
    // Yields at first, then sleeps: a software rasteriser needs the cores this thread would spin on.
    for (int tries = 0;
         (hr = context->Map(staging_, 0, D3D11_MAP_READ, D3D11_MAP_FLAG_DO_NOT_WAIT, mapped)) == DXGI_ERROR_WAS_STILL_DRAWING;
         ++tries) {
        // Checked only after a failed try, so at least one Map is attempted. timedOut_ tells this
        // failure from the others.
        if (GetTickCount64() > deadline) {
            timedOut_ = true;
            return false;
        }
        // Sleep(0) gives up the rest of the time slice; from the 21st try on, the thread really
        // pauses.
        Sleep(tries < 20 ? 0 : 1);
    }
    // Any result other than "still drawing" ends the loop, so a lost device comes out here as
    // false without waiting for the deadline.
    return SUCCEEDED(hr);
}

bool StagingReader::TakeCopied(ID3D11DeviceContext* context, unsigned width, unsigned height, DXGI_FORMAT format,
                               std::uint8_t* out, std::size_t capacity) {
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // Capacity is tested before mapping, so this failure leaves nothing to unmap. An unsupported
    // format counts as 0 bytes and passes that test, but MapCopied refuses it because no staging
    // texture is made with such a format.
    if (PackedImageBytes(width, height, format) > capacity || !MapCopied(context, width, height, format, &mapped)) {
        // MapCopied may not have run, so the copy is discarded here too.
        copied_ = false;
        return false;
    }
    const std::size_t rowBytes = std::size_t(width) * PixelBytes(format);
    // Rows go one at a time because the driver may pad them: 100 pixels of 4 bytes are 400 bytes
    // in `out`, while RowPitch may be larger.
    for (UINT y = 0; y < height; ++y)
        std::memcpy(out + y * rowBytes, static_cast<const std::uint8_t*>(mapped.pData) + std::size_t(y) * mapped.RowPitch,
                    rowBytes);
    context->Unmap(staging_, 0);
    return true;
}

bool StagingReader::TakeCopiedRgba8(ID3D11DeviceContext* context, unsigned width, unsigned height, DXGI_FORMAT format,
                                    std::uint32_t* out, std::size_t pixelCapacity) {
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // The capacity here counts pixels, not bytes, because the output is always one word a pixel.
    if (!ConvertsToRgba8(format) || std::size_t(width) * height > pixelCapacity ||
        !MapCopied(context, width, height, format, &mapped)) {
        copied_ = false;
        return false;
    }
    for (UINT y = 0; y < height; ++y)
        ConvertRowToRgba8(format, static_cast<const std::uint8_t*>(mapped.pData) + std::size_t(y) * mapped.RowPitch,
                          width, out + std::size_t(y) * width);
    context->Unmap(staging_, 0);
    return true;
}

// desc_ may keep its old values: Prepare and Copy test staging_ before comparing sizes, so a stale
// shape never counts as a match.
void StagingReader::Release() {
    if (staging_) staging_->Release();
    staging_ = nullptr;
    copied_ = false;
}

namespace {
// Half-float pixels convert to RGBA8 as well but take eight bytes; the size test keeps them out of
// ReadPixels.
bool FourBytePixels(DXGI_FORMAT format) { return ConvertsToRgba8(format) && PixelBytes(format) == 4; }

void SetSize(unsigned* width, unsigned* height, const D3D11_TEXTURE2D_DESC& desc) {
    if (width) *width = desc.Width;
    if (height) *height = desc.Height;
}
}  // namespace

std::vector<std::uint32_t> ReadPixels(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11Texture2D* texture,
                                      unsigned* width, unsigned* height) {
    // Nothing read, nothing to index: the sizes say 0 unless pixels come back.
    if (width) *width = 0;
    if (height) *height = 0;
    D3D11_TEXTURE2D_DESC desc = {};
    texture->GetDesc(&desc);
    std::vector<std::uint32_t> pixels;
    if (!FourBytePixels(desc.Format)) return pixels;
    // Filled separately from `pixels`, so a failure part way returns the empty vector and not a
    // block of zeros.
    std::vector<std::uint32_t> read(std::size_t(desc.Width) * desc.Height);
    StagingReader reader;
    if (read.empty() || !reader.Copy(device, context, texture) ||
        !reader.TakeCopiedRgba8(context, desc.Width, desc.Height, desc.Format, read.data(), read.size()))
        return pixels;
    SetSize(width, height, desc);
    return read;
}

std::vector<std::uint16_t> ReadHalfFloatPixels(ID3D11Device* device, ID3D11DeviceContext* context,
                                               ID3D11Texture2D* texture, unsigned* width, unsigned* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    std::vector<std::uint16_t> channels;
    D3D11_TEXTURE2D_DESC desc = {};
    texture->GetDesc(&desc);
    if (desc.Format != DXGI_FORMAT_R16G16B16A16_FLOAT) return channels;
    const std::size_t bytes = PackedImageBytes(desc.Width, desc.Height, desc.Format);
    // Four values a pixel: a 2 by 2 texture takes 32 bytes, hence 16 entries.
    std::vector<std::uint16_t> read(bytes / sizeof(std::uint16_t));
    StagingReader reader;
    if (!bytes || !reader.Read(device, context, texture, reinterpret_cast<std::uint8_t*>(read.data()), bytes))
        return channels;
    SetSize(width, height, desc);
    return read;
}

// Counts channels, not pixels. The mask ignores the sign, so 0xFC00 (minus infinity) counts, while
// 0x7BFF, the largest finite half, does not.
std::size_t CountNonFiniteHalves(const std::vector<std::uint16_t>& channels) {
    std::size_t count = 0;
    // All exponent bits set: an infinity (no mantissa) or a NaN.
    for (std::uint16_t h : channels) count += (h & 0x7C00u) == 0x7C00u;
    return count;
}
