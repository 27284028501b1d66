/*
 * Turns the test card's still picture, marker square and digit strip into immutable textures once,
 * then builds each frame from GPU copies of them. Prepare comes first: Draw leaves the target as
 * it was when there is no still card or the target has another size. The textures are owned here
 * and let go in Release, which Prepare calls before remaking them.
 */
#include "outputs/TestCardPicture.h"

#include <vector>

#include "gfx/D3D11Renderer.h"
#include "outputs/TestCard.h"

namespace {
ID3D11Texture2D* Upload(ID3D11Device* device, int width, int height, const std::vector<std::uint8_t>& rgba) {
    // The byte count must match exactly, since creating the texture reads `height` rows of width ×
    // 4 bytes from the pointer.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return nullptr;
    D3D11_TEXTURE2D_DESC desc = MakeRenderTargetDesc(width, height, kHostTextureFormat);
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    desc.Usage = D3D11_USAGE_IMMUTABLE;
    D3D11_SUBRESOURCE_DATA data = {};
    data.pSysMem = rgba.data();
    data.SysMemPitch = static_cast<UINT>(width) * 4;
    ID3D11Texture2D* texture = nullptr;
    if (FAILED(device->CreateTexture2D(&desc, &data, &texture))) return nullptr;
    return texture;
}
}  // namespace

bool TestCardPicture::Prepare(ID3D11Device* device, int width, int height, const std::string& name) {
    // A failed upload leaves still_ null, so the next call tries again even for the same size and
    // name.
    if (still_ && width == width_ && height == height_ && name == name_) return true;
    Release();
    std::vector<std::uint8_t> rgba;
    DrawTestCard(width, height, name, &rgba);
    still_ = Upload(device, width, height, rgba);
    const int band = TestCardBandHeight(height);
    if (band > 0) {
        marker_ = Upload(device, band, band, std::vector<std::uint8_t>(static_cast<std::size_t>(band) * band * 4, 255));
        DrawTestCardDigits(height, &rgba);
        digits_ = Upload(device, TestCardDigitWidth(height) * 10, band, rgba);
    }
    width_ = width;
    height_ = height;
    name_ = name;
    return still_ != nullptr;
}

void TestCardPicture::Release() {
    for (ID3D11Texture2D** t : {&still_, &marker_, &digits_})
        if (*t) {
            (*t)->Release();
            *t = nullptr;
        }
    width_ = height_ = 0;
}

void TestCardPicture::Draw(ID3D11DeviceContext* context, ID3D11Texture2D* target, std::uint64_t frame) {
    if (!still_ || !target) return;
    D3D11_TEXTURE2D_DESC desc;
    target->GetDesc(&desc);
    // CopyResource needs both textures to have the same dimensions.
    if (static_cast<int>(desc.Width) != width_ || static_cast<int>(desc.Height) != height_) return;
    context->CopyResource(target, still_);
    if (!marker_ || !digits_) return;
    const int band = TestCardBandHeight(height_), top = TestCardBandTop(height_), cell = TestCardDigitWidth(height_);
    const int markerX = TestCardMarkerX(frame, width_, height_);
    const D3D11_BOX square = {0, 0, 0, static_cast<UINT>(band), static_cast<UINT>(band), 1};
    context->CopySubresourceRegion(target, 0, static_cast<UINT>(markerX), static_cast<UINT>(top), 0, marker_, 0, &square);
    char text[24];
    int digits = 0;
    // Digits come out lowest first: frame 120 fills text with "021", which the loop below reads
    // backwards. Frame 0 still gives one digit, and 20 digits hold the largest 64-bit count.
    std::uint64_t n = frame;
    do {
        text[digits++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 && digits < 20);
    const int x = TestCardCounterX(markerX, digits, width_, height_);
    for (int i = 0; i < digits; ++i) {
        const int d = text[digits - 1 - i] - '0';
        const int at = x + i * cell;
        // A copy must not reach past the target, so a digit not wholly on the card is left out.
        if (at < 0 || at + cell > width_) continue;
        const D3D11_BOX glyph = {static_cast<UINT>(d * cell), 0, 0, static_cast<UINT>((d + 1) * cell), static_cast<UINT>(band), 1};
        context->CopySubresourceRegion(target, 0, static_cast<UINT>(at), static_cast<UINT>(top), 0, digits_, 0, &glyph);
    }
}
