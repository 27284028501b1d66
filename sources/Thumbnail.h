// A small copy of an input's picture for the instance window to draw in
// place of the full texture: made when the picture changes, once for a
// still and at most four times a second for a moving source.
#pragma once

#include <cstdint>

#include <d3d11.h>

#include "gfx/RenderTarget.h"

class ImageSource;

class Thumbnail {
public:
    static constexpr int kHeight = 54;
    static constexpr double kMostOftenSeconds = 0.25;
    Thumbnail() = default;
    Thumbnail(const Thumbnail&) = delete;
    Thumbnail& operator=(const Thumbnail&) = delete;
    ~Thumbnail() { Release(); }

    // `now` in seconds of a steady clock.
    void Update(ID3D11Device* device, ID3D11DeviceContext* context, const ImageSource& source, double now);
    // Null until made.
    ID3D11ShaderResourceView* view() const { return target_.srv; }
    int width() const { return target_.width; }
    // How many copies were made (for tests).
    int made() const { return made_; }
    void Release();

private:
    RenderTarget target_;
    std::uint64_t version_ = 0;
    double madeAt_ = -1.0;
    int made_ = 0;
};

// A thumbnail's width for a picture of `width` × `height` at kHeight: its
// shape kept, at least 1 and at most 8 times as wide as tall.
int ThumbnailWidth(int width, int height);
