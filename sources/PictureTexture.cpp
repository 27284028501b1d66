/*
 * Describes picture textures and turns a decoded image into an immutable texture with its view.
 * The caller owns both on success; on failure both pointers are null and the problem text is set.
 */
#include "sources/PictureTexture.h"

D3D11_TEXTURE2D_DESC PictureTextureDesc(int width, int height, bool halfFloat, bool immutable, bool drawable) {
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = static_cast<UINT>(width);
    desc.Height = static_cast<UINT>(height);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = halfFloat ? DXGI_FORMAT_R16G16B16A16_FLOAT : DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.Usage = immutable ? D3D11_USAGE_IMMUTABLE : D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | (drawable ? D3D11_BIND_RENDER_TARGET : 0);
    return desc;
}

bool MakePictureTexture(ID3D11Device* device, const DecodedImage& image, ID3D11Texture2D** texture,
                        ID3D11ShaderResourceView** view, std::string* problem) {
    *texture = nullptr;
    *view = nullptr;
    const D3D11_TEXTURE2D_DESC desc = PictureTextureDesc(image.width, image.height, image.halfFloat, true);
    D3D11_SUBRESOURCE_DATA data = {};
    data.pSysMem = image.pixels.data();
    // Bytes per row for four channels, of two bytes in half float or one otherwise: 1920 pixels
    // take 15360 or 7680. The rows must be packed without padding.
    data.SysMemPitch = static_cast<UINT>(image.width) * (image.halfFloat ? 8 : 4);
    if (device && SUCCEEDED(device->CreateTexture2D(&desc, &data, texture)) &&
        SUCCEEDED(device->CreateShaderResourceView(*texture, nullptr, view)))
        return true;
    // The texture exists here when only the view failed, so it must be released before the pointer
    // is cleared.
    if (*texture) (*texture)->Release();
    *texture = nullptr;
    *view = nullptr;
    *problem = "the device would not make a " + std::to_string(image.width) + " x " + std::to_string(image.height) +
               " texture";
    return false;
}
