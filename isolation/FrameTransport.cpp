// The frame transport, Tavrin's end: the render call names the shared area the
// child leaves its pixels in, and they are copied into the host's target.
#include <cstring>

#include <d3d11.h>

#include "gfx/PackedPixels.h"
#include "isolation/BlockProxy.h"

#define TAVRIN_CALL(name) Answer(k##name, #name)

int BlockProxy::MorvaneRenderFrameToRenderTarget(ID3D11Texture2D* texture, ID3D11RenderTargetView* rtv) {
    if (failed_) return 0;
    D3D11_TEXTURE2D_DESC desc = {};
    if (texture) texture->GetDesc(&desc);
    std::size_t bytes = texture ? PackedImageBytes(desc.Width, desc.Height, desc.Format) : 0;
    if (bytes && !frame_.Reserve(framePrefix_.c_str(), bytes)) bytes = 0;
    PayloadWriter& w = Begin();
    w.Put<std::uint32_t>(texture ? 1 : 0);
    w.Put<std::uint32_t>(rtv ? 1 : 0);
    w.Put<std::uint32_t>(desc.Width);
    w.Put<std::uint32_t>(desc.Height);
    w.Put<std::uint32_t>(desc.Format);
    w.PutText(bytes ? frame_.Name().c_str() : "");
    if (!TAVRIN_CALL(MorvaneRenderFrameToRenderTarget)) return 0;
    PayloadReader r = Reader();
    std::int32_t result = 0;
    std::uint32_t written = 0;
    if (!r.Get(&result) || !r.Get(&written)) return 0;
    if (written && bytes) DeliverFrame(texture, desc);
    return result;
}

// The frame transport, Tavrin's end: the child leaves the pixels in `frame_`,
// named in the render call, and they are copied into the host's target here.
// Where textures can be shared between processes (Windows), a shared texture
// behind a keyed mutex can take the area's place in the call and this copy's.
void BlockProxy::DeliverFrame(ID3D11Texture2D* texture, const D3D11_TEXTURE2D_DESC& desc) {
    ID3D11DeviceContext* context = context_;
    ID3D11Device* device = nullptr;
    if (!context) {
        texture->GetDevice(&device);
        if (device) device->GetImmediateContext(&context);
    }
    if (context) Upload(context, texture, desc);
    if (device) {
        if (context) context->Release();
        device->Release();
    }
}

// Through a dynamic texture the driver can hand out afresh every frame: an
// update straight into the target would wait for the GPU to let go of it.
void BlockProxy::Upload(ID3D11DeviceContext* context, ID3D11Texture2D* target, const D3D11_TEXTURE2D_DESC& desc) {
    if (!upload_ || uploadDesc_.Width != desc.Width || uploadDesc_.Height != desc.Height ||
        uploadDesc_.Format != desc.Format) {
        if (upload_) upload_->Release();
        upload_ = nullptr;
        ID3D11Device* device = nullptr;
        context->GetDevice(&device);
        uploadDesc_ = desc;
        uploadDesc_.MipLevels = 1;
        uploadDesc_.ArraySize = 1;
        uploadDesc_.Usage = D3D11_USAGE_DYNAMIC;
        uploadDesc_.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        uploadDesc_.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
        uploadDesc_.MiscFlags = 0;
        if (device && FAILED(device->CreateTexture2D(&uploadDesc_, nullptr, &upload_))) upload_ = nullptr;
        if (device) device->Release();
    }
    const std::size_t rowBytes = std::size_t(desc.Width) * PixelBytes(desc.Format);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (!upload_ || FAILED(context->Map(upload_, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
        context->UpdateSubresource(target, 0, nullptr, frame_.Data(), static_cast<UINT>(rowBytes), 0);
        return;
    }
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(mapped.pData) + std::size_t(y) * mapped.RowPitch,
                    frame_.Data() + y * rowBytes, rowBytes);
    context->Unmap(upload_, 0);
    context->CopySubresourceRegion(target, 0, 0, 0, 0, upload_, 0, nullptr);
}
