// A texture's first level as tightly packed rows in plain memory, and back:
// how frames and images cross between Tavrin and a block's own process.
#pragma once

#include <cstddef>
#include <cstdint>

#include <d3d11.h>

// Bytes a pixel takes in the formats that travel this way; 0 for others.
std::size_t PixelBytes(DXGI_FORMAT format);
// Bytes of a whole packed image; 0 when the format does not travel.
std::size_t PackedImageBytes(unsigned width, unsigned height, DXGI_FORMAT format);

// Reads textures back through one staging texture, made again only when the
// size or format changes.
class StagingReader {
public:
    StagingReader() = default;
    StagingReader(const StagingReader&) = delete;
    StagingReader& operator=(const StagingReader&) = delete;
    ~StagingReader() { Release(); }
    // False when the texture cannot be read or its packed rows exceed `capacity`.
    bool Read(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11Texture2D* texture, std::uint8_t* out,
              std::size_t capacity);
    // The same in two steps, so the GPU can finish the copy while the caller
    // goes on: Copy, then later TakeCopied, which reads only a copy of a
    // texture of this size and format, and only once.
    bool Copy(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11Texture2D* texture);
    bool TakeCopied(ID3D11DeviceContext* context, unsigned width, unsigned height, DXGI_FORMAT format,
                    std::uint8_t* out, std::size_t capacity);
    void Release();

private:
    ID3D11Texture2D* staging_ = nullptr;
    D3D11_TEXTURE2D_DESC desc_ = {};
    bool copied_ = false;
};
