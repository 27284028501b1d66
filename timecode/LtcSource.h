// LTC from an audio capture device: the capture thread feeds the decoder,
// and each frame it finishes is posted with the time its frame began.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/AudioCapture.h"
#include "timecode/LtcDecoder.h"
#include "timecode/TimecodeSource.h"

class LtcSource : public TimecodeSource {
public:
    // `device`: a capture device's name, or empty for the default one.
    explicit LtcSource(std::string device) : device_(std::move(device)) {}
    ~LtcSource() override { Stop(); }
    bool Start(TimecodeMailbox& mailbox, std::string* error) override;
    void Stop() override;
    std::string Description() const override;

    // Decodes samples as the capture thread hands them, posting each frame
    // to `mailbox` (a test hands in a file's samples).
    void Read(TimecodeMailbox& mailbox, const float* samples, std::size_t count, double sampleRate, double endSeconds);
    // Frames decoded so far, and those whose sync word was found but whose label was not one.
    std::uint64_t Decoded() const { return decoded_; }

private:
    static void ReadSamples(void* self, const float* samples, std::size_t count, double sampleRate, double endSeconds);

    std::string device_;
    AudioCapture capture_;
    TimecodeMailbox* mailbox_ = nullptr;
    std::unique_ptr<LtcDecoder> decoder_;
    double fed_ = 0.0;  // samples fed to the decoder
    std::uint64_t decoded_ = 0, rejected_ = 0;
};
