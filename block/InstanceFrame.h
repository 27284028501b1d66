// One instance's part of a frame, the one sequence of calls a block sees
// whoever drives it (Tavrin's frame, the checker, the benchmarks): clear the
// target, hand every image input of the current layer its picture, then
// MorvaneSetTime and the render, both guarded. What differs between drivers
// (which picture, what is sent just before the clock, what is timed) comes
// through the hooks, made once, so a frame allocates nothing.
#pragma once

#include <d3d11.h>

#include "block/ImageFeedNote.h"

class BlockInstance;
class VornalExposedProperty;

// The picture one image input is handed this frame.
struct ImagePicture {
    ID3D11Texture2D* texture = nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    ImageFeedNote note;  // told to a library in another process before the call
};

class InstanceFrameHooks {
public:
    virtual ~InstanceFrameHooks() = default;
    // The picture for one image property; false hands it nothing.
    virtual bool PictureFor(BlockInstance& instance, const VornalExposedProperty& property, ImagePicture* picture) = 0;
    // Inside the guarded render, current, right before MorvaneSetTime.
    virtual void BeforeTime(BlockInstance&) {}
    // Around the guarded MorvaneSetTime and render.
    virtual void BeforeRender(BlockInstance&) {}
    virtual void AfterRender(BlockInstance&) {}
};

struct InstanceFrame {
    ID3D11DeviceContext* context = nullptr;
    ID3D11Texture2D* target = nullptr;
    ID3D11RenderTargetView* rtv = nullptr;
    // What the target is cleared to first.
    float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    double time = 0.0;
    double delta = 0.0;
};

// True when the block's render reported success (false too when its library
// has stopped, or stops during the frame).
bool RunInstanceFrame(BlockInstance& instance, const InstanceFrame& frame, InstanceFrameHooks& hooks);
