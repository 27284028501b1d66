/*
 * Sorts DXGI formats by pixel layout and converts rows to one 32-bit word a pixel, with no state
 * between calls. IsByteRgba is the test shared by the size and conversion functions. PixelBytes
 * knows more formats than the converter takes, so some images can be moved as raw bytes but not
 * turned into RGBA8.
 */
#include "gfx/PackedPixels.h"

#include <cmath>
#include <cstring>

namespace {
// Eight bits a channel, red first or blue first.
bool IsByteRgba(DXGI_FORMAT format, bool* blueFirst) {
    // blueFirst is written only when the answer is true.
    switch (format) {
        case DXGI_FORMAT_R8G8B8A8_UNORM:
        case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        case DXGI_FORMAT_R8G8B8A8_TYPELESS: *blueFirst = false; return true;
        case DXGI_FORMAT_B8G8R8A8_UNORM:
        case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
        case DXGI_FORMAT_B8G8R8A8_TYPELESS: *blueFirst = true; return true;
        default: return false;
    }
}
}  // namespace

std::size_t PixelBytes(DXGI_FORMAT format) {
    bool blueFirst = false;
    if (IsByteRgba(format, &blueFirst)) return 4;
    switch (format) {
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
    // The first factor is widened so the whole product is computed in size_t.
    return std::size_t(width) * height * PixelBytes(format);
}

namespace {
// Splits a half into sign, five exponent bits and ten mantissa bits. For 0x3C00 the exponent is 15
// and the mantissa 0, so 1024 is scaled by 2 to the -10 and gives 1.
float HalfToFloat(std::uint16_t h) {
    const int exponent = (h >> 10) & 0x1F;
    const int mantissa = h & 0x3FF;
    float value;
    // Exponent 0 marks zero and the subnormals, which lack the implied leading bit 0x400.
    if (exponent == 0) value = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31) value = mantissa ? 0.0f : 65504.0f;  // NaN shows black, infinity full
    else value = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
    return (h & 0x8000) ? -value : value;
}

std::uint32_t UnitToByte(float v) {
    // Negative values and NaN both fail the comparison and give 0. Adding 0.5 below rounds to
    // nearest: 0.5 becomes 128.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<std::uint32_t>(v * 255.0f + 0.5f);
}
}  // namespace

bool ConvertsToRgba8(DXGI_FORMAT format) {
    bool blueFirst = false;
    // Must accept the same formats as ConvertRowToRgba8: StagingReader::TakeCopiedRgba8 checks
    // here and ignores the row converter's result.
    return IsByteRgba(format, &blueFirst) || format == DXGI_FORMAT_R16G16B16A16_FLOAT;
}

bool ConvertRowToRgba8(DXGI_FORMAT format, const void* row, unsigned width, std::uint32_t* out) {
    bool blueFirst = false;
    if (IsByteRgba(format, &blueFirst)) {
        if (!blueFirst) {
            std::memcpy(out, row, std::size_t(width) * 4);
            return true;
        }
        const auto* in = static_cast<const std::uint32_t*>(row);
        for (unsigned x = 0; x < width; ++x) {
            const std::uint32_t p = in[x];
            // Green and alpha stay in place while the outer two colours trade bytes: 0xFF112233
            // becomes 0xFF332211.
            out[x] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFF) | ((p & 0xFF) << 16);
        }
        return true;
    }
    switch (format) {
        case DXGI_FORMAT_R16G16B16A16_FLOAT: {
            const auto* in = static_cast<const std::uint16_t*>(row);
            for (unsigned x = 0; x < width; ++x, in += 4)
                out[x] = UnitToByte(HalfToFloat(in[0])) | UnitToByte(HalfToFloat(in[1])) << 8 |
                         UnitToByte(HalfToFloat(in[2])) << 16 | UnitToByte(HalfToFloat(in[3])) << 24;
            return true;
        }
        default: return false;
    }
}
