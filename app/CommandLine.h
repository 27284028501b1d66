// What Tavrin is started with: block files to load at start-up, in order
// ("tavrin.exe A.qvbdll B.qvbdll", or a .qvbdll opened with Tavrin from
// Explorer), and the crash guard's options.
#pragma once

#include <string>
#include <vector>

#include "audio/AudioInputSettings.h"
#include "dmx/DmxUniverseId.h"
#include "offline/RenderSettings.h"
#include "outputs/OutputPlacement.h"

struct StartupOptions {
    std::vector<std::string> blockPaths;  // UTF-8, as typed
    // --isolate: the block paths from this index on run each library in a
    // process of its own; none does when it is blockPaths' size or more.
    std::size_t isolateFrom = static_cast<std::size_t>(-1);
    bool guard = true;                    // --no-guard switches it off
    bool writeDumps = true;               // --no-dumps: faults write no minidump
    double hangLimitSeconds = 10.0;       // --hang-limit S
    bool watch = false;                   // --watch: reload every library on rebuild
    std::string logFile;                  // --log FILE: every block log line appended to FILE (UTF-8)
    // --frame-count FILE: how many frames have been drawn, rewritten every
    // 30 frames, so a script can wait for what the window must show.
    std::string frameCountFile;
    std::vector<DmxUniverseId> dmx;       // --dmx artnet:U / sacn:U, as often as wanted
    int oscPort = 0;                      // --osc PORT: listen for OSC from the start (0: not)
    AudioInputSettings audio;             // --audio FILE | device:NAME (neither: none)
    std::string httpAddress;              // --http [ADDRESS:]PORT: serve the remote control from the start
    int httpPort = 0;                     // (0: not)
    std::string httpToken;                // --http-token TOKEN
    // --remote-files DIR: the folder whose files commands from outside may name ("" none).
    std::string remoteFiles;
    // --timecode artnet | ltc | ltc:DEVICE [--timecode-offset HH:MM:SS:FF]: the clock chases timecode.
    std::string timecodeSource;
    std::string timecodeOffset;
    // --output WHAT@MONITOR, as often as wanted: an output window from the start.
    std::vector<OutputTarget> outputs;
    // --image FILE: the picture every image input of the blocks loaded here gets.
    std::string imageFile;
    // --render FOLDER --frames N --fps F [--start T] [--format png|hap] [--alpha] [--size WxH]:
    // render the blocks (or session) given to files, then exit: 0 when every frame was written.
    // --join-movies OUT.mov IN.mov...: the HAP movies joined into OUT, and nothing else done.
    bool joinMovies = false;
    std::string joinedMovie;
    std::vector<std::string> moviesToJoin;
    bool render = false;
    RenderSettings renderSettings;
    std::vector<std::string> problems;    // options that could not be read, one text each
    std::vector<std::string> unknownOptions;  // arguments that start with "--" but are no option of Tavrin's
};

// The arguments after the program's own name, split as Windows splits a
// command line (quotes, backslashes).
StartupOptions ParseCommandLine(const wchar_t* commandLine);

// The options, one a line, as an unknown option is answered.
std::string UsageText();

// What the message box says about a path that did not load; `reason` is
// added when it is known.
std::string BlockLoadFailureText(const std::string& path, const std::string& reason = std::string());
