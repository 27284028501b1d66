// RIFF WAVE files read from untrusted bytes: every chunk's size checked
// against the file before it is used, PCM of 8, 16, 24 or 32 bits and 32-bit
// float (plain or WAVE_FORMAT_EXTENSIBLE), nothing copied.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/AudioSamples.h"

struct WavView {
    AudioFormat format;
    const std::uint8_t* data = nullptr;  // into the file's bytes
    std::size_t frames = 0;
};

// Null when `bytes` is a WAVE file Tavrin reads (`view` then points into
// it), else why not.
const char* ReadWav(const std::uint8_t* bytes, std::size_t size, WavView* view);
