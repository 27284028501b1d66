// An image sequence played with the clock: frames are decoded ahead on a
// thread of their own into a small ring, and the frame loop takes the frame
// the clock asks for when it is there. A frame that is missing or late
// leaves the last good one on screen and is counted in the input's line.
#pragma once

#include <memory>
#include <thread>
#include <string>

#include "sources/ImageSource.h"

struct SequenceJob;

class SequenceSource : public ImageSource {
public:
    SequenceSource(const std::string& anyFrame, double rate, double offsetSeconds, bool eightBit);
    ~SequenceSource() override;
    void Update(ID3D11Device* device, ID3D11DeviceContext* context, double time) override;
    // Frames the clock asked for that were not decoded in time, or could not be.
    int lateFrames() const override { return late_; }
    bool CountLine(int late, int dropped, char* text, std::size_t size) const override;

private:
    void Upload(ID3D11Device* device, ID3D11DeviceContext* context, int slot);
    std::shared_ptr<SequenceJob> job_;
    std::thread worker_;  // handed to the joiner when the source goes
    double rate_, offset_;
    int shown_ = -1;    // the frame on screen
    int counted_ = -1;  // the last frame counted late, so a wait is counted once
    int late_ = 0;
    int saidLate_ = 0;
    int width_ = 0, height_ = 0;
    bool halfFloat_ = false;
};
