// WAV files as a disk brings them, and sound as a capture device brings it:
// the file read, its first channel decoded as LTC, and the bytes themselves
// decoded as 16-bit samples at both rates.
#include <cstdlib>
#include <vector>

#include "audio/WavFile.h"
#include "tests/fuzz/FuzzTouch.h"
#include "timecode/LtcDecoder.h"

namespace {
void Decode(const std::vector<float>& samples, double rate) {
    LtcDecoder decoder(rate);
    LtcFrame frames[4];
    // In pieces, as a capture thread hands them.
    for (std::size_t at = 0; at < samples.size(); at += 333) {
        const std::size_t n = samples.size() - at < 333 ? samples.size() - at : 333;
        const int found = decoder.Feed(samples.data() + at, n, frames, 4);
        if (found < 0 || found > 4) std::abort();
        for (int i = 0; i < found; ++i)
            if (LabelProblem(frames[i].label, frames[i].rate)) std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WavView view;
    if (!ReadWav(data, size, &view)) {
        const std::size_t bytes = view.frames * static_cast<std::size_t>(view.format.BytesPerFrame());
        if (view.data < data || bytes > static_cast<std::size_t>(data + size - view.data)) std::abort();
        TouchBytes(view.data, bytes);
        std::vector<float> samples(view.frames);
        ChannelToFloat(view.data, view.frames, view.format, 0, samples.data());
        Decode(samples, view.format.sampleRate);
    }
    std::vector<float> raw(size / 2);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<std::int16_t>(data[2 * i] | data[2 * i + 1] << 8) / 32768.0f;
    Decode(raw, 48000.0);
    Decode(raw, 44100.0);
    return 0;
}
