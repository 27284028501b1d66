#pragma once

#include <d3d11.h>

// An off-screen texture with the views a block and the frame loop need.
struct RenderTarget {
    ID3D11Texture2D* texture = nullptr;
    ID3D11RenderTargetView* rtv = nullptr;
    ID3D11ShaderResourceView* srv = nullptr;
    int width = 0;
    int height = 0;

    // Releases the views and the texture, then frees the record.
    void Release();
};

template <typename T>
void SafeRelease(T*& reference) {
    if (reference) {
        reference->Release();
        reference = nullptr;
    }
}
