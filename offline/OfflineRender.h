// One offline render: every instance renders frame k at time start + k / fps
// with delta 1 / fps, and each frame is read back whole before the next one
// starts, so a slow block never loses a frame. The frame loop drives it:
// Clock for the frame's time, TakeInstance right after each instance's
// render, EndFrame after the last one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <d3d11.h>

#include "gfx/TextureReadback.h"
#include "offline/FrameEncoders.h"
#include "offline/RenderSettings.h"

class OfflineRender {
public:
    ~OfflineRender();
    // Makes the folder, checks it can be written, opens the writers and a
    // read-back texture per instance. False with the reason.
    bool Begin(const RenderSettings& settings, ID3D11Device* device, const std::vector<std::string>& names,
               unsigned width, unsigned height, DXGI_FORMAT format, std::string* error);
    const RenderSettings& Settings() const { return settings_; }
    int Frame() const { return frame_; }  // the frame rendering now (below 0 in the pre-roll)
    double FrameTime() const { return RenderFrameTime(settings_, frame_); }
    double FrameDelta() const { return 1.0 / settings_.fps; }

    void TakeInstance(int index, ID3D11DeviceContext* context, ID3D11Texture2D* output);
    // Reads the frame back, hands it to the writers, and moves on to the next.
    void EndFrame(ID3D11DeviceContext* context);
    // A block faulted, the device went, or a writer failed: no frame after this one.
    void Stop(const std::string& reason);
    // Stops after the frame being rendered; what was written stays, whole.
    void Cancel() { cancelled_ = true; }
    // Every frame rendered, or stopped, or cancelled.
    bool Over() const { return over_; }
    // Waits for the writers and finishes the files. The outcome's text in
    // `message`; true when every frame was written.
    bool Finish(std::string* message);

    // "frame 40 of 100 (40%), 12.5 frames/s, 5 s left"
    std::string ProgressText() const;
    double Fraction() const { return settings_.frames > 0 && frame_ > 0 ? double(frame_) / settings_.frames : 0.0; }
    double SecondsLeft() const;
    // Once a second: true and the progress line, for the console and the log.
    bool ProgressLineDue(std::string* line);

private:
    RenderSettings settings_;
    std::vector<std::string> names_;
    // One reader an instance: each output is copied right after it rendered
    // and read back at the frame's end.
    std::vector<std::unique_ptr<StagingReader>> readers_;
    std::vector<bool> taken_;
    FrameEncoders encoders_;
    unsigned width_ = 0, height_ = 0;
    DXGI_FORMAT format_ = DXGI_FORMAT_R8G8B8A8_UNORM;
    int frame_ = 0;
    bool cancelled_ = false;
    bool over_ = false;
    bool finished_ = false;
    std::string stopReason_;
    std::uint64_t startedMs_ = 0;
    std::uint64_t lastLineMs_ = 0;
    void Release();
};

