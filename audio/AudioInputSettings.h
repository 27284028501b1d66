// What an audio input listens to, as sessions and the command line name it.
#pragma once

#include <string>

// The band edges a session or the Audio window may set: low from 20 Hz to
// under high, high up to 20 kHz.
inline bool BandEdgesFit(double lowHz, double highHz) { return lowHz >= 20.0 && highHz > lowHz && highHz <= 20000.0; }

struct AudioInputSettings {
    std::string file;    // a WAV file (UTF-8 path), or
    std::string device;  // a capture device by name ("" with live: the default one)
    bool live = false;
    // Where low ends and mid begins, and where mid ends and high begins (Hz).
    double lowEdgeHz = 250.0, highEdgeHz = 4000.0;
    bool operator==(const AudioInputSettings& o) const {
        return file == o.file && device == o.device && live == o.live && lowEdgeHz == o.lowEdgeHz && highEdgeHz == o.highEdgeHz;
    }
    bool operator!=(const AudioInputSettings& o) const { return !(*this == o); }
};
