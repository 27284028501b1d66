// Draws a demo document into the texture and view the host hands over: a
// lit scene of instanced cubes placed by the transform lists, a hero cube and
// a camera from the properties, or the host's image through a wobbling portal.
#pragma once

#include <cstdint>

#include <d3d11.h>

#include "blocks/demo_scene/DemoProperties.h"

namespace demo {

typedef void (*LogFn)(const char* message);

class Renderer {
public:
    bool Init(ID3D11Device* device, ID3D11DeviceContext* context, LogFn log);
    void Release();
    bool Render(const Document& document, bool portal, ID3D11Texture2D* texture, ID3D11RenderTargetView* rtv,
                ID3D11ShaderResourceView* image);
    // Bytes of video memory the block's own buffers and textures take now.
    std::uint64_t VideoBytes() const;
    // Frees what the next frame can make again: the depth buffer and the instance buffer.
    void Purge();

private:
    bool MakeDepth(UINT width, UINT height);
    bool MakeInstances();
    void DrawScene(const Document& document, UINT width, UINT height);
    void DrawPortal(const Document& document, ID3D11ShaderResourceView* image);

    ID3D11Device* device_ = nullptr;
    ID3D11DeviceContext* context_ = nullptr;
    ID3D11VertexShader* sceneVs_ = nullptr;
    ID3D11PixelShader* scenePs_ = nullptr;
    ID3D11InputLayout* sceneLayout_ = nullptr;
    ID3D11VertexShader* portalVs_ = nullptr;
    ID3D11PixelShader* portalPs_ = nullptr;
    ID3D11InputLayout* portalLayout_ = nullptr;
    ID3D11Buffer* cubeVertices_ = nullptr;
    ID3D11Buffer* cubeIndices_ = nullptr;
    ID3D11Buffer* quadVertices_ = nullptr;
    ID3D11Buffer* instances_ = nullptr;
    ID3D11Buffer* sceneConstants_ = nullptr;
    ID3D11Buffer* portalConstants_ = nullptr;
    ID3D11SamplerState* sampler_ = nullptr;
    ID3D11RasterizerState* rasterizer_ = nullptr;
    ID3D11DepthStencilState* depthTest_ = nullptr;
    ID3D11Texture2D* white_ = nullptr;
    ID3D11ShaderResourceView* whiteView_ = nullptr;
    ID3D11Texture2D* wave_ = nullptr;
    ID3D11ShaderResourceView* waveView_ = nullptr;
    ID3D11SamplerState* waveSampler_ = nullptr;
    ID3D11Texture2D* depth_ = nullptr;
    ID3D11DepthStencilView* depthView_ = nullptr;
    UINT depthWidth_ = 0, depthHeight_ = 0;
};

}  // namespace demo
