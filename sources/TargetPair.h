// Two render targets a source draws its pictures into in turn: a block keeps
// the texture it was handed until it is given the next, so the next picture
// goes into the other one.
#pragma once

#include <d3d11.h>

class TargetPair {
public:
    TargetPair() = default;
    TargetPair(const TargetPair&) = delete;
    TargetPair& operator=(const TargetPair&) = delete;
    ~TargetPair() { Release(); }

    // Made again when the size or the format is new; false when the device refused them.
    bool Prepare(ID3D11Device* device, unsigned width, unsigned height, DXGI_FORMAT format);
    // Where the next picture is drawn.
    ID3D11RenderTargetView* Next() const { return views_[next_]; }
    // The picture just drawn into Next(), with a reference each for whoever
    // takes it; the one after goes into the other target.
    void Hand(ID3D11Texture2D** texture, ID3D11ShaderResourceView** view);
    void Release();

private:
    ID3D11Texture2D* textures_[2] = {};
    ID3D11RenderTargetView* views_[2] = {};
    ID3D11ShaderResourceView* shaderViews_[2] = {};
    unsigned width_ = 0, height_ = 0;
    DXGI_FORMAT format_ = DXGI_FORMAT_UNKNOWN;
    int next_ = 0;
};
