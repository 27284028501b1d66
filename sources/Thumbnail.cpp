/*
 * Redraws a source's picture into a small target of fixed height when its version has changed and
 * enough time has passed. Version and time are recorded only after the draw, so an update that
 * returns early leaves the next call free to try again.
 */
#include "sources/Thumbnail.h"

#include <algorithm>
#include <cmath>

#include "gfx/D3D11Renderer.h"
#include "sources/ImageSource.h"
#include "sources/SharedSources.h"

int ThumbnailWidth(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    // 1920 x 1080 gives 54 * 1920 / 1080 = 96; 10000 x 100 gives 5400, cut to 432; 1 x 1000 rounds
    // to 0, raised to 1.
    const long long w = std::llround(static_cast<double>(Thumbnail::kHeight) * width / height);
    return static_cast<int>(std::clamp<long long>(w, 1, 8 * Thumbnail::kHeight));
}

void Thumbnail::Release() {
    SafeRelease(target_.srv);
    SafeRelease(target_.rtv);
    SafeRelease(target_.texture);
    target_.width = target_.height = 0;
    version_ = 0;
    // Negative means no copy yet, so the next Update skips the time limit.
    madeAt_ = -1.0;
}

void Thumbnail::Update(ID3D11Device* device, ID3D11DeviceContext* context, const ImageSource& source, double now) {
    if (!source.texture() || !source.view() || source.version() == version_) return;
    // A change that comes too soon is not lost: version_ stays old, so a later call draws it.
    if (madeAt_ >= 0.0 && now - madeAt_ < kMostOftenSeconds) return;
    D3D11_TEXTURE2D_DESC desc = {};
    source.texture()->GetDesc(&desc);
    const int width = ThumbnailWidth(static_cast<int>(desc.Width), static_cast<int>(desc.Height));
    if (width <= 0) return;
    // Height is fixed, so only a new width needs new textures.
    if (!target_.texture || target_.width != width) {
        Release();
        const D3D11_TEXTURE2D_DESC small = MakeRenderTargetDesc(width, kHeight, kHostTextureFormat);
        if (FAILED(device->CreateTexture2D(&small, nullptr, &target_.texture)) ||
            FAILED(device->CreateRenderTargetView(target_.texture, nullptr, &target_.rtv)) ||
            FAILED(device->CreateShaderResourceView(target_.texture, nullptr, &target_.srv))) {
            Release();
            return;
        }
        target_.width = width;
        target_.height = kHeight;
    }
    PictureDraw* draw = SourcePictureDraw(device);
    if (!draw) return;
    draw->Draw(context, source.view(), static_cast<int>(desc.Width), static_cast<int>(desc.Height), target_.rtv, 0, 0, width,
               kHeight, PictureFilter::Linear, false);
    version_ = source.version();
    madeAt_ = now;
    ++made_;
}
