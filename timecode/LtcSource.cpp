#include "timecode/LtcSource.h"

#include <algorithm>

#include "timecode/TimecodeMailbox.h"

bool LtcSource::Start(TimecodeMailbox& mailbox, std::string* error) {
    Stop();
    mailbox_ = &mailbox;
    decoder_.reset();
    fed_ = 0.0;
    if (!capture_.Start(device_, &LtcSource::ReadSamples, this, error)) {
        mailbox_ = nullptr;
        return false;
    }
    return true;
}

void LtcSource::Stop() { capture_.Stop(); }

std::string LtcSource::Description() const {
    const std::string& name = capture_.Running() ? capture_.DeviceName() : device_;
    return "LTC from \"" + (name.empty() ? std::string("the default capture device") : name) + "\"";
}

void LtcSource::ReadSamples(void* self, const float* samples, std::size_t count, double sampleRate, double endSeconds) {
    LtcSource* source = static_cast<LtcSource*>(self);
    source->Read(*source->mailbox_, samples, count, sampleRate, endSeconds);
}

void LtcSource::Read(TimecodeMailbox& mailbox, const float* samples, std::size_t count, double sampleRate,
                     double endSeconds) {
    // Made on the first samples, when the rate is known (the device's, not ours to choose).
    if (!decoder_ || decoder_->SampleRate() != sampleRate) {
        decoder_.reset(new LtcDecoder(sampleRate));
        fed_ = 0.0;
    }
    // The decoder hands back at most as many frames as `frames` holds: a backlog
    // the capture thread took at once (a busy machine) goes in pieces in which
    // fewer frames than that can end (an eighth of a second: four at 30 a second).
    LtcFrame frames[8];
    const std::size_t piece = std::max<std::size_t>(1, static_cast<std::size_t>(sampleRate / 8.0));
    for (std::size_t from = 0; from < count; from += piece) {
        const std::size_t n = std::min(piece, count - from);
        const int found = decoder_->Feed(samples + from, n, frames, 8);
        const double blockEnd = fed_ + static_cast<double>(n);
        fed_ = blockEnd;
        const double pieceEnd = endSeconds - static_cast<double>(count - from - n) / sampleRate;
        for (int i = 0; i < found; ++i) {
            const LtcFrame& f = frames[i];
            TimecodeReading r;
            r.label = f.label;
            r.rate = f.rate;
            // Forwards a frame is read to its end, which is the next frame's start;
            // backwards its last bit read is its first, so it begins as it ends.
            const double endedAt = pieceEnd - (blockEnd - f.endSample) / sampleRate;
            r.at = f.backward ? endedAt : endedAt - f.lengthSamples / sampleRate;
            ++decoded_;
            mailbox.Post(r);
        }
    }
    const std::uint64_t rejected = decoder_->Rejected();
    for (; rejected_ < rejected; ++rejected_) mailbox.Drop("an LTC frame whose fields are not a timecode");
}
