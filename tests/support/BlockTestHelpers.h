// Loading test blocks into a host without a device, and reading their logs.
#pragma once

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "app/HostApp.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "isolation/BlockProxy.h"
#include "offline/RenderSettings.h"
#include "tests/blocks/RecorderControl.h"
#include "tests/support/TestSupport.h"

using Log = std::vector<std::string>;

// Runs frames until every named image input of `images` shows a picture
// (files and sequences decode on threads of their own), or 20 s have passed;
// whether they all do.
template <typename Frame>
bool FramesUntilInputsShow(const ImageInputs& images, std::initializer_list<const char*> ids, Frame frame) {
    const auto shows = [&](const char* id) {
        const ImageInput* input = images.Find(id);
        return input && input->source && input->source->texture();
    };
    const auto all = [&] { return std::all_of(ids.begin(), ids.end(), shows); };
    const ULONGLONG end = GetTickCount64() + 20000;
    while (GetTickCount64() < end && !all()) frame();
    return all();
}

// A file in the temporary folder, named for the test and this process.
inline std::string TestTempFile(const std::string& prefix, const std::string& name) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp) + prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" + name;
}

inline void WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A text file's lines, without their line ends.
inline Log ReadTextLines(const std::string& path) {
    Log lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A Windows path as it stands inside a JSON string.
inline std::string JsonEscaped(const std::string& path) {
    std::string out;
    for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
}

// An isolated library's forwarding end, for its counts.
inline BlockProxy* AsProxy(const BlockModule* module) { return static_cast<BlockProxy*>(module->proxy); }

// Lines of a log that start with the given entry point name.
inline Log Calls(const Log& log, const std::string& entryPoint) {
    Log out;
    for (const std::string& line : log)
        if (line.compare(0, entryPoint.size(), entryPoint) == 0 &&
            (line.size() == entryPoint.size() || line[entryPoint.size()] == ' '))
            out.push_back(line);
    return out;
}

inline VornalExposedProperty* FindProperty(BlockInstance& instance, const std::string& id) {
    for (VornalExposedProperty* p : instance.properties)
        if (p->id == id) return p;
    return nullptr;
}

inline RecorderPropertySpec Spec(const char* id, const char* type, const char* value = "") {
    RecorderPropertySpec spec;
    spec.id = id;
    spec.name = id;
    spec.type = type;
    spec.value = value;
    return spec;
}

// The bytes of frames 0 to frames − 1 a render wrote into `folder`, in order
// (each frame's PNG of the instance it found first); empty when one is missing.
inline std::string RenderedFrameBytes(const std::string& folder, int frames) {
    std::string all;
    for (int k = 0; k < frames; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "%05d", k);
        WIN32_FIND_DATAA found;
        const HANDLE h = FindFirstFileA((folder + "\\*_" + name + ".png").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) return std::string();
        FindClose(h);
        std::ifstream f(folder + "\\" + found.cFileName, std::ios::binary);
        all.append(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    return all;
}

// An offline render of every instance into `folder` (PNG frames of
// width x height), `frame` run until it ends or a minute has gone. Empty when
// it rendered every frame; otherwise why not.
template <typename Frame>
std::string RenderToFolder(HostApp& host, const std::string& folder, int frames, double fps, int width, int height,
                           Frame frame) {
    RenderSettings render;
    render.folder = folder;
    render.frames = frames;
    render.fps = fps;
    render.width = width;
    render.height = height;
    std::string error;
    if (!host.StartRender(render, &error)) return "the render did not start: " + error;
    const ULONGLONG end = GetTickCount64() + 60000;
    while (host.Rendering() && GetTickCount64() < end) frame();
    if (host.Rendering()) return "the render did not end within a minute";
    return host.renderSucceeded ? std::string() : host.renderOutcome;
}

// A host without window or device: enough for loading and value operations.
struct BareHost {
    HostApp host;
    BlockInstance* Load(const std::string& path) {
        if (!host.LoadBlock(path.c_str()) || host.instances.empty()) return nullptr;
        return host.instances.back();
    }
};

// One recorder variant, configured by the test, then loaded into a bare host.
struct RecorderHost {
    explicit RecorderHost(const char* variant = "recorder") : variant(variant), recorder(TestBlockPath(variant)) {}
    BlockInstance* Load() {
        instance = bare.Load(TestBlockPath(variant));
        return instance;
    }
    VornalExposedProperty* P(const char* id) { return FindProperty(*instance, id); }
    const char* variant;
    Recorder recorder;
    BareHost bare;
    BlockInstance* instance = nullptr;
};

// A recorder loaded with the properties and layers of a setup text (the
// recorder's own format), written to a file of the test's own for as long as it lives.
struct RecorderWithSetup {
    explicit RecorderWithSetup(const char* setup, const char* name) {
        char folder[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        setupPath = std::string(folder) + std::to_string(GetCurrentProcessId()) + "-" + name + "-setup.txt";
        FILE* f = std::fopen(setupPath.c_str(), "wb");
        std::fputs(setup, f);
        std::fclose(f);
        r.recorder.ApplySetup(setupPath);
        loaded = r.Load() != nullptr;
    }
    ~RecorderWithSetup() { std::remove(setupPath.c_str()); }
    RecorderWithSetup(const RecorderWithSetup&) = delete;
    RecorderWithSetup& operator=(const RecorderWithSetup&) = delete;
    HostApp& host() { return r.bare.host; }
    std::string setupPath;
    RecorderHost r;
    bool loaded = false;
};
