// A decoded video frame to an RGBA8 texture on the GPU: HAP's blocks go into
// BC1/BC3/BC4 textures as they are (Hap Q's scaled YCoCg and its alpha turned
// to RGB in the shader), and NV12 or I420 planes into R8 and R8G8 textures
// converted with the file's matrix and range. The CPU touches no pixel.
#pragma once

#include <string>

#include <d3d11.h>

#include "video/VideoDecoder.h"

class VideoConverter {
public:
    VideoConverter() = default;
    VideoConverter(const VideoConverter&) = delete;
    VideoConverter& operator=(const VideoConverter&) = delete;
    ~VideoConverter();
    // Uploads the picture and draws it, stretched to the target's size, into
    // `target`. The device context's state is as it was afterwards.
    bool Draw(ID3D11Device* device, ID3D11DeviceContext* context, const VideoPicture& picture,
              ID3D11RenderTargetView* target, unsigned targetWidth, unsigned targetHeight, std::string* why);
    void Release();

private:
    ID3D11VertexShader* vertex_ = nullptr;
    ID3D11PixelShader* pixel_[7] = {};
    ID3D11SamplerState* sampler_ = nullptr;
    ID3D11SamplerState* pointSampler_ = nullptr;
    ID3D11Buffer* constants_ = nullptr;
    ID3D11RasterizerState* rasterizer_ = nullptr;
    ID3D11BlendState* blend_ = nullptr;
    ID3D11Texture2D* planes_[3] = {};
    ID3D11ShaderResourceView* views_[3] = {};
    VideoPictureKind madeKind_ = VideoPictureKind::HapBc1;
    unsigned madeWidth_ = 0, madeHeight_ = 0;
    bool MakeShaders(ID3D11Device* device, std::string* why);
    bool MakePlanes(ID3D11Device* device, const VideoPicture& picture, std::string* why);
    void ReleasePlanes();
};
