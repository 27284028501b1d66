// A video file played with the clock: a worker thread decodes ahead into a
// small ring, and the frame loop uploads and converts the frame the clock
// asks for when it is there. Live, the frame loop never waits: a frame not
// decoded in time leaves the last one on screen and counts as late; frames
// the clock jumped over count as dropped. An offline render waits for
// exactly its frame.
#pragma once

#include <memory>
#include <thread>
#include <string>

#include "sources/ImageSource.h"
#include "sources/TargetPair.h"
#include "video/VideoConverter.h"

struct VideoJob;

class VideoSource : public ImageSource {
public:
    // `fitWidth` and `fitHeight` above 0 stretch the frames to that size.
    VideoSource(const std::string& path, double speed, double offsetSeconds, bool loop, int fitWidth, int fitHeight);
    ~VideoSource() override;
    void Update(ID3D11Device* device, ID3D11DeviceContext* context, double time) override;
    int lateFrames() const override { return late_; }
    int droppedFrames() const override { return dropped_; }
    bool CountLine(int late, int dropped, char* text, std::size_t size) const override;
    // "Hap1, read by Tavrin, 1920 x 1080, 250 frames": empty until the file is open.
    const std::string& description() const override { return description_; }

private:
    std::shared_ptr<VideoJob> job_;
    std::thread worker_;  // handed to the joiner when the source goes
    VideoConverter converter_;
    double speed_, offset_;
    bool loop_;
    int fitWidth_, fitHeight_;
    TargetPair targets_;
    long long shown_ = -1;
    long long counted_ = -1;
    int late_ = 0, dropped_ = 0, said_ = -1;
    std::string description_;
    bool Show(ID3D11Device* device, ID3D11DeviceContext* context, int slot);
    void SayCounts();
};
