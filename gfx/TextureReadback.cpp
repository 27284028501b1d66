#include "gfx/TextureReadback.h"

#include "gfx/PackedPixels.h"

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

// The first level's rows packed tightly into `out`. False, with `out`
// untouched, when the texture cannot be read.
template <typename Element>
bool CopyRows(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11Texture2D* texture,
              std::vector<Element>* out, unsigned* width, unsigned* height) {
    D3D11_TEXTURE2D_DESC desc = {};
    texture->GetDesc(&desc);
    const std::size_t bytes = PackedImageBytes(desc.Width, desc.Height, desc.Format);
    std::vector<Element> rows(bytes / sizeof(Element));
    StagingReader reader;
    if (!bytes || !reader.Read(device, context, texture, reinterpret_cast<std::uint8_t*>(rows.data()), bytes))
        return false;
    out->swap(rows);
    if (width) *width = desc.Width;
    if (height) *height = desc.Height;
    return true;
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
    if (!FourBytePixels(desc.Format, &swapRedBlue) || !CopyRows(device, context, texture, &pixels, width, height))
        return pixels;
    if (swapRedBlue)
        for (std::uint32_t& p : pixels) p = (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
    return pixels;
}

std::vector<std::uint16_t> ReadHalfFloatPixels(ID3D11Device* device, ID3D11DeviceContext* context,
                                               ID3D11Texture2D* texture, unsigned* width, unsigned* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    std::vector<std::uint16_t> channels;
    D3D11_TEXTURE2D_DESC desc = {};
    texture->GetDesc(&desc);
    if (desc.Format != DXGI_FORMAT_R16G16B16A16_FLOAT) return channels;
    CopyRows(device, context, texture, &channels, width, height);
    return channels;
}

std::size_t CountNonFiniteHalves(const std::vector<std::uint16_t>& channels) {
    std::size_t count = 0;
    // All exponent bits set: an infinity (no mantissa) or a NaN.
    for (std::uint16_t h : channels) count += (h & 0x7C00u) == 0x7C00u;
    return count;
}
