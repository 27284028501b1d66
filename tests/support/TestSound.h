// A WAV file the tests made beside the test program, read by Tavrin's own
// reader into the floats of its first channel.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "audio/WavFile.h"
#include "platform/Utf8Files.h"

// `folder\name` in the test program's own folder.
inline std::string BesideTestProgram(const std::string& folder, const std::string& name) {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string path(exe);
    path.resize(path.find_last_of("\\/") + 1);
    return path + folder + "\\" + name;
}

struct TestSound {
    std::string bytes;
    WavView view;
    std::vector<float> samples;
    bool Read(const std::string& path) {
        if (!ReadWholeFile(path, &bytes, 64u << 20)) return false;
        if (ReadWav(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &view)) return false;
        samples.resize(view.frames);
        ChannelToFloat(view.data, view.frames, view.format, 0, samples.data());
        return true;
    }
};
