// Interleaved PCM as it comes from a file or a capture device, and the one
// way it becomes float samples: whoever reads sound (LTC today, an audio
// input of blocks later) reads it through here.
#pragma once

#include <cstddef>
#include <cstdint>

enum class SampleEncoding : std::uint8_t { U8, S16, S24, S32, F32 };

struct AudioFormat {
    int channels = 0;
    int sampleRate = 0;
    SampleEncoding encoding = SampleEncoding::S16;
    int BytesPerSample() const;
    int BytesPerFrame() const { return channels * BytesPerSample(); }
};

// Channel `channel` of `frames` interleaved frames as floats from -1 to 1
// (a float sample is taken as it is, a NaN as 0). `in` holds
// frames × BytesPerFrame() bytes; `channel` is below format.channels.
void ChannelToFloat(const std::uint8_t* in, std::size_t frames, const AudioFormat& format, int channel, float* out);
