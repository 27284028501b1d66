/*
 * Shows a test pattern, built on the first Update from pixels computed on the CPU. A still pattern
 * needs nothing after that. For the moving bar, Make also prepares a render target view and a
 * white bar texture, and later Updates clear the target and copy the bar to its new place whenever
 * its pixel position changes.
 */
#include "sources/PatternSource.h"

#include <vector>

#include "sources/ImageDecoding.h"
#include "sources/PictureTexture.h"
#include "sources/TestPatterns.h"

namespace {
ID3D11Texture2D* MakeTexture(ID3D11Device* device, int width, int height, const std::uint32_t* pixels, bool drawable) {
    // A drawable texture cannot be immutable, because the GPU writes to it later.
    const D3D11_TEXTURE2D_DESC desc = PictureTextureDesc(width, height, false, !drawable, drawable);
    D3D11_SUBRESOURCE_DATA data = {};
    data.pSysMem = pixels;
    data.SysMemPitch = static_cast<UINT>(width) * 4;
    ID3D11Texture2D* texture = nullptr;
    if (FAILED(device->CreateTexture2D(&desc, &data, &texture))) return nullptr;
    return texture;
}
}  // namespace

PatternSource::PatternSource(TestPattern pattern, int width, int height)
    : pattern_(pattern), width_(width), height_(height) {}

PatternSource::~PatternSource() {
    // Only the moving bar's extras are released here; the base class releases the picture and its
    // view.
    if (target_) target_->Release();
    if (bar_) bar_->Release();
}

bool PatternSource::Make(ID3D11Device* device) {
    if (width_ <= 0 || height_ <= 0 || width_ > kMaxTextureSide || height_ > kMaxTextureSide) {
        SetProblem("a pattern is 1 to " + std::to_string(kMaxTextureSide) + " pixels on a side");
        return false;
    }
    std::vector<std::uint32_t> pixels;
    FillPattern(pattern_, width_, height_, &pixels);
    const bool moving = pattern_ == TestPattern::Sweep;
    ID3D11Texture2D* texture = MakeTexture(device, width_, height_, pixels.data(), moving);
    ID3D11ShaderResourceView* view = nullptr;
    if (!texture || FAILED(device->CreateShaderResourceView(texture, nullptr, &view))) {
        if (texture) texture->Release();
        SetProblem("the device would not make a " + std::to_string(width_) + " x " + std::to_string(height_) + " texture");
        return false;
    }
    if (moving) {
        const std::vector<std::uint32_t> white(static_cast<std::size_t>(SweepBarWidth(width_)) * height_, kSweepBar);
        bar_ = MakeTexture(device, SweepBarWidth(width_), height_, white.data(), false);
        device->CreateRenderTargetView(texture, nullptr, &target_);
        // FillPattern has already drawn the bar at time 0, so an Update landing on the same pixel
        // skips the redraw.
        drawnBarX_ = SweepBarX(0.0, width_);
    }
    Replace(texture, view);
    return true;
}

void PatternSource::Update(ID3D11Device* device, ID3D11DeviceContext* context, double time) {
    if (!tried_) {
        // Set before the attempt, so a failed Make is not repeated each frame and its problem text
        // stays.
        tried_ = true;
        if (!Make(device)) return;
    }
    // Both are null for still patterns, which end here.
    if (!target_ || !bar_) return;
    const int x = SweepBarX(time, width_);
    if (x == drawnBarX_) return;
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    context->ClearRenderTargetView(target_, black);
    const int barWidth = SweepBarWidth(width_);
    // Cuts the bar at the right edge: at width 1920 it is 60 wide, so at x = 1900 only 20 columns
    // are copied.
    const int shown = x + barWidth <= width_ ? barWidth : width_ - x;
    const D3D11_BOX box = {0, 0, 0, static_cast<UINT>(shown), static_cast<UINT>(height_), 1};
    context->CopySubresourceRegion(texture(), 0, static_cast<UINT>(x), 0, 0, bar_, 0, &box);
    drawnBarX_ = x;
    Touched();
}
