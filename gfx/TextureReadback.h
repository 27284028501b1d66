// The one way Tavrin reads a texture back to memory: a staging copy, a wait
// for the GPU that gives up after kGpuWaitLimitMs, and the rows packed as
// they are or turned into 8-bit RGBA. The frame capture, the checker, the
// offline render, an isolated library's image feed and the block host all
// read through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <d3d11.h>

// Reads textures back through one staging texture, made again only when the
// size or format changes.
class StagingReader {
public:
    // A GPU that never finishes must not hold Tavrin (or a render) forever.
    static constexpr unsigned kGpuWaitLimitMs = 30000;

    StagingReader() = default;
    StagingReader(const StagingReader&) = delete;
    StagingReader& operator=(const StagingReader&) = delete;
    ~StagingReader() { Release(); }

    // Makes the staging texture for this size and format now, so a caller
    // learns before its first frame that the device will not make one.
    bool Prepare(ID3D11Device* device, unsigned width, unsigned height, DXGI_FORMAT format);
    // Copy, then TakeCopied. False when the texture cannot be read or its
    // packed rows exceed `capacity`.
    bool Read(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11Texture2D* texture, std::uint8_t* out,
              std::size_t capacity);
    // The same in two steps, so the GPU can finish the copy while the caller
    // goes on: Copy (`device` may be null when the reader was prepared for
    // the texture's size and format), then later TakeCopied, which reads
    // only a copy of a texture of this size and format, and only once.
    bool Copy(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11Texture2D* texture);
    bool TakeCopied(ID3D11DeviceContext* context, unsigned width, unsigned height, DXGI_FORMAT format,
                    std::uint8_t* out, std::size_t capacity);
    // The copy as 8-bit RGBA pixels (ConvertRowToRgba8); `pixelCapacity` in pixels.
    bool TakeCopiedRgba8(ID3D11DeviceContext* context, unsigned width, unsigned height, DXGI_FORMAT format,
                         std::uint32_t* out, std::size_t pixelCapacity);
    // The last Take gave up waiting for the GPU (rather than failing to read).
    bool TimedOut() const { return timedOut_; }
    void Release();

private:
    bool Make(ID3D11Device* device, const D3D11_TEXTURE2D_DESC& like);
    // Maps the copy when it is one of this size and format, waiting at most kGpuWaitLimitMs.
    bool MapCopied(ID3D11DeviceContext* context, unsigned width, unsigned height, DXGI_FORMAT format,
                   D3D11_MAPPED_SUBRESOURCE* mapped);

    ID3D11Texture2D* staging_ = nullptr;
    D3D11_TEXTURE2D_DESC desc_ = {};
    bool copied_ = false;
    bool timedOut_ = false;
};

// RGBA8 pixels of a 2D texture's first level, read through a staging copy
// (BGRA8 textures are turned to RGBA). Empty, with width and height 0, when
// the texture has another format or cannot be read.
std::vector<std::uint32_t> ReadPixels(ID3D11Device* device, ID3D11DeviceContext* context,
                                      ID3D11Texture2D* texture, unsigned* width = nullptr,
                                      unsigned* height = nullptr);

// The channels of an R16G16B16A16_FLOAT texture's first level, four half
// floats a pixel; empty for any other format or when it cannot be read.
std::vector<std::uint16_t> ReadHalfFloatPixels(ID3D11Device* device, ID3D11DeviceContext* context,
                                               ID3D11Texture2D* texture, unsigned* width = nullptr,
                                               unsigned* height = nullptr);
// How many of those halves are NaN or an infinity.
std::size_t CountNonFiniteHalves(const std::vector<std::uint16_t>& channels);
