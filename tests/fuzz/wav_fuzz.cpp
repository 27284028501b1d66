// WAV files as an audio input reads them: the RIFF reader on any bytes, every
// channel converted, mixed and analysed a frame at a time as the frame does.
#include <cstdint>
#include <vector>

#include "audio/AudioAnalysis.h"
#include "audio/WavFile.h"
#include "tests/fuzz/FuzzTouch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WavView view;
    if (ReadWav(data, size, &view)) return 0;
    // A reader that said yes promises this many bytes of sound inside the file.
    const std::size_t bytes = view.frames * static_cast<std::size_t>(view.format.BytesPerFrame());
    TouchBytes(view.data, bytes);
    const std::size_t frames = view.frames < 9600 ? view.frames : 9600;  // a fifth of a second at 48 kHz: twelve frames
    std::vector<float> mixed(frames, 0.0f), channel(frames);
    for (int c = 0; c < view.format.channels; ++c) {
        ChannelToFloat(view.data, frames, view.format, c, channel.data());
        for (std::size_t i = 0; i < frames; ++i) mixed[i] += channel[i];
    }
    AudioAnalyser analyser(view.format.sampleRate);
    AudioFeatures features;
    for (std::size_t at = 0; at < frames; at += 800)
        analyser.Analyse(mixed.data() + at, frames - at < 800 ? frames - at : 800, &features);
    return 0;
}
