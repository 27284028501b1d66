// What an audio input listens to, as sessions and the command line name it.
#pragma once

#include <string>

struct AudioInputSettings {
    std::string file;    // a WAV file (UTF-8 path), or
    std::string device;  // a capture device by name ("" with live: the default one)
    bool live = false;
    bool operator==(const AudioInputSettings& o) const { return file == o.file && device == o.device && live == o.live; }
    bool operator!=(const AudioInputSettings& o) const { return !(*this == o); }
};
