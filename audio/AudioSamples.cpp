/*
 * Converts one channel of interleaved PCM to floats, stepping through the bytes a whole frame at a
 * time. Integer samples are divided by the size of their most negative value, so they run from -1
 * to just under 1.
 */
#include "audio/AudioSamples.h"

#include <cmath>
#include <cstring>

int AudioFormat::BytesPerSample() const {
    switch (encoding) {
        case SampleEncoding::U8: return 1;
        case SampleEncoding::S16: return 2;
        case SampleEncoding::S24: return 3;
        default: return 4;
    }
}

void ChannelToFloat(const std::uint8_t* in, std::size_t frames, const AudioFormat& format, int channel, float* out) {
    const std::size_t stride = static_cast<std::size_t>(format.BytesPerFrame());
    // In 16-bit stereo, channel 1 starts at byte 2 and each step moves 4 bytes.
    const std::uint8_t* p = in + static_cast<std::size_t>(channel * format.BytesPerSample());
    for (std::size_t i = 0; i < frames; ++i, p += stride) {
        float v = 0.0f;
        switch (format.encoding) {
            case SampleEncoding::U8: v = (static_cast<int>(p[0]) - 128) / 128.0f; break;
            // The bytes combine as an int, and the cast brings the sign back: FF FF is 65535, then
            // -1.
            case SampleEncoding::S16: v = static_cast<std::int16_t>(p[0] | p[1] << 8) / 32768.0f; break;
            case SampleEncoding::S24: {
                // The 24 bits go to the top of the word so that their sign bit becomes its sign
                // bit: 00 00 80 gives exactly -1.0.
                const std::int32_t s = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 |
                                                                 static_cast<std::uint32_t>(p[1]) << 16 |
                                                                 static_cast<std::uint32_t>(p[2]) << 24);
                v = static_cast<float>(s / 2147483648.0);
                break;
            }
            case SampleEncoding::S32: {
                std::int32_t s;
                // Copied rather than read through a pointer, as p need not be aligned for a 4-byte
                // value.
                std::memcpy(&s, p, 4);
                v = static_cast<float>(s / 2147483648.0);
                break;
            }
            case SampleEncoding::F32:
                std::memcpy(&v, p, 4);
                if (std::isnan(v)) v = 0.0f;
                break;
        }
        out[i] = v;
    }
}
