// Another instance's output as a picture: the host hands each instance's
// frame, right after it renders, to the sources that follow it, and each
// keeps a copy. An instance rendered earlier in the frame is seen in this
// frame's picture, a later one (or the follower itself) in the last frame's,
// so a loop between two instances works one frame late and nobody reads a
// texture while it is being drawn.
#pragma once

#include <cstdint>

#include "sources/ImageSource.h"

class InstanceOutputSource : public ImageSource {
public:
    explicit InstanceOutputSource(std::uint64_t followed) : followed_(followed) {}
    void Update(ID3D11Device*, ID3D11DeviceContext*, double) override {}
    bool Follows(std::uint64_t instanceSerial) const override { return instanceSerial == followed_; }
    void TakeOutput(ID3D11DeviceContext* context, ID3D11Texture2D* output) override;
    // Why the picture stands still, or null while the followed instance renders.
    void SetStill(const char* why);

private:
    std::uint64_t followed_;
    const char* still_ = nullptr;
};
