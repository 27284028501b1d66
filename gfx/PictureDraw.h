// Draws a picture (a shader resource view) into a rectangle of a render
// target: linear scaling, or nearest-neighbour that picks source pixel
// floor(x × width / placeWidth) exactly as a CPU scaler would; the picture's
// alpha kept, or written as 1 for a screen that shows none. Outside the
// rectangle the target is left as it is (callers clear it when they want).
// Pixel for pixel when the rectangle has the picture's size.
#pragma once

#include <string>

#include <d3d11.h>

enum class PictureFilter { Linear, Nearest };

class PictureDraw {
public:
    PictureDraw() = default;
    PictureDraw(const PictureDraw&) = delete;
    PictureDraw& operator=(const PictureDraw&) = delete;
    ~PictureDraw() { Release(); }

    bool Make(ID3D11Device* device, std::string* why);
    bool Made() const { return vertex_ != nullptr; }
    void Release();
    // Leaves nothing of its own bound: the next block finds the context as a block's render would.
    void Draw(ID3D11DeviceContext* context, ID3D11ShaderResourceView* picture, int pictureWidth, int pictureHeight,
              ID3D11RenderTargetView* target, int x, int y, int width, int height, PictureFilter filter, bool opaque);

private:
    ID3D11VertexShader* vertex_ = nullptr;
    ID3D11PixelShader* linear_ = nullptr;
    ID3D11PixelShader* linearOpaque_ = nullptr;
    ID3D11PixelShader* nearest_ = nullptr;
    ID3D11SamplerState* sampler_ = nullptr;
    ID3D11RasterizerState* rasterizer_ = nullptr;
    ID3D11BlendState* blend_ = nullptr;
    ID3D11DepthStencilState* depth_ = nullptr;
    ID3D11Buffer* constants_ = nullptr;
};
