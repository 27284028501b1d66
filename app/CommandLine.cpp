#include "app/CommandLine.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>

#include <windows.h>
#include <shellapi.h>

#include "block/FaultText.h"
#include "platform/TextConversion.h"
#include "platform/Utf8Files.h"
#include "remote/RemoteControl.h"
#include "timecode/TimecodeSettings.h"

namespace {
// Seconds between 0.1 s and a day; anything else is not a hang limit.
bool ParseHangLimit(const wchar_t* text, double* seconds) {
    wchar_t* end = nullptr;
    const double value = std::wcstod(text, &end);
    if (end == text || *end != L'\0' || !(value >= 0.1 && value <= 86400.0)) return false;
    *seconds = value;
    return true;
}

bool ParseNumber(const wchar_t* text, double* value) {
    wchar_t* end = nullptr;
    const double read = std::wcstod(text, &end);
    if (end == text || *end != L'\0' || !std::isfinite(read)) return false;
    *value = read;
    return true;
}
}  // namespace

StartupOptions ParseCommandLine(const wchar_t* commandLine) {
    StartupOptions options;
    bool startGiven = false, startFrameGiven = false;
    if (!commandLine || !*commandLine) return options;
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(commandLine, &count);
    if (!arguments) return options;
    for (int i = 1; i < count; ++i) {
        const wchar_t* argument = arguments[i];
        if (std::wcscmp(argument, L"--no-guard") == 0) {
            options.guard = false;
        } else if (std::wcscmp(argument, L"--no-dumps") == 0) {
            options.writeDumps = false;
        } else if (std::wcscmp(argument, L"--isolate") == 0) {
            if (options.isolateFrom > options.blockPaths.size()) options.isolateFrom = options.blockPaths.size();
        } else if (std::wcscmp(argument, L"--watch") == 0) {
            options.watch = true;
        } else if (std::wcscmp(argument, L"--log") == 0) {
            if (i + 1 < count)
                options.logFile = WideToUtf8(arguments[++i]);
            else
                options.problems.push_back("--log takes the file to append the block log to.");
        } else if (std::wcscmp(argument, L"--image") == 0) {
            if (i + 1 < count)
                options.imageFile = WideToUtf8(arguments[++i]);
            else
                options.problems.push_back("--image takes the picture to feed every image input of the blocks loaded.");
        } else if (std::wcscmp(argument, L"--join-movies") == 0) {
            // Every argument after it is a movie: the output, then the inputs in order.
            options.joinMovies = true;
            if (i + 1 < count) options.joinedMovie = WideToUtf8(arguments[++i]);
            while (i + 1 < count) options.moviesToJoin.push_back(WideToUtf8(arguments[++i]));
            if (options.moviesToJoin.empty())
                options.problems.push_back("--join-movies takes the movie to write, then the HAP movies to join in order.");
        } else if (std::wcscmp(argument, L"--render") == 0) {
            options.render = true;
            if (i + 1 < count) options.renderSettings.folder = WideToUtf8(arguments[++i]);
            else options.problems.push_back("--render takes the folder to write the frames into.");
        } else if (std::wcscmp(argument, L"--frames") == 0 || std::wcscmp(argument, L"--fps") == 0 ||
                   std::wcscmp(argument, L"--start") == 0 || std::wcscmp(argument, L"--start-frame") == 0 ||
                   std::wcscmp(argument, L"--preroll") == 0) {
            const std::string name = WideToUtf8(argument);
            double value = 0.0;
            if (i + 1 >= count || !ParseNumber(arguments[i + 1], &value))
                options.problems.push_back(name + " takes a number.");
            else if (name == "--frames")
                options.renderSettings.frames = value >= 1.0 && value <= 1e7 && value == static_cast<int>(value)
                                                    ? static_cast<int>(value)
                                                    : -1;
            else if (name == "--fps")
                options.renderSettings.fps = value;
            else if (name == "--start-frame") {
                options.renderSettings.startFrame =
                    value >= 0.0 && value <= 1e9 && value == std::floor(value) ? static_cast<long long>(value) : -1;
                startFrameGiven = true;
            } else if (name == "--preroll")
                options.renderSettings.preroll = value >= 0.0 && value <= 3600.0 ? value : -1.0;
            else {
                options.renderSettings.start = value;
                startGiven = true;
            }
            if (i + 1 < count) ++i;
        } else if (std::wcscmp(argument, L"--format") == 0) {
            const std::string format = i + 1 < count ? WideToUtf8(arguments[i + 1]) : std::string();
            if (format == "png") options.renderSettings.format = RenderFormat::Png;
            else if (format == "hap") options.renderSettings.format = RenderFormat::Hap;
            else options.problems.push_back("--format takes png or hap.");
            if (i + 1 < count) ++i;
        } else if (std::wcscmp(argument, L"--alpha") == 0) {
            options.renderSettings.alpha = true;
        } else if (std::wcscmp(argument, L"--size") == 0) {
            if (i + 1 >= count || !ParseRenderSize(WideToUtf8(arguments[i + 1]), &options.renderSettings.width,
                                                   &options.renderSettings.height))
                options.problems.push_back("--size takes WIDTHxHEIGHT, each from 1 to 16384, for example 1920x1080.");
            if (i + 1 < count) ++i;
        } else if (std::wcscmp(argument, L"--frame-count") == 0) {
            if (i + 1 < count)
                options.frameCountFile = WideToUtf8(arguments[++i]);
            else
                options.problems.push_back("--frame-count takes the file to write the number of frames drawn to.");
        } else if (std::wcscmp(argument, L"--dmx") == 0) {
            DmxUniverseId id;
            if (i + 1 < count && ParseDmxUniverse(WideToUtf8(arguments[i + 1]), &id))
                options.dmx.push_back(id);
            else
                options.problems.push_back("--dmx takes artnet:U (a port-address from 0 to 32767) or sacn:U (a universe "
                                           "from 1 to 63999), for example --dmx artnet:1.");
            if (i + 1 < count) ++i;
        } else if (std::wcscmp(argument, L"--osc") == 0) {
            double port = 0.0;
            if (i + 1 < count && ParseNumber(arguments[i + 1], &port) && port >= 1.0 && port <= 65535.0 &&
                port == static_cast<int>(port))
                options.oscPort = static_cast<int>(port);
            else
                options.problems.push_back("--osc takes the UDP port to listen on, from 1 to 65535, for example --osc 9000.");
            if (i + 1 < count) ++i;
        } else if (std::wcscmp(argument, L"--audio") == 0) {
            const std::string text = i + 1 < count ? WideToUtf8(arguments[i + 1]) : std::string();
            if (text.compare(0, 7, "device:") == 0) {
                options.audio.live = true;
                options.audio.device = text.substr(7);
            } else if (!text.empty()) {
                options.audio.file = text;
            } else {
                options.problems.push_back("--audio takes a sound file, or device:NAME for a capture device (device: for the "
                                           "default one), for example --audio song.wav.");
            }
            if (i + 1 < count) ++i;
        } else if (std::wcscmp(argument, L"--output") == 0) {
            OutputTarget target;
            std::string why;
            if (i + 1 < count && ParseOutputTarget(WideToUtf8(arguments[i + 1]), &target, &why))
                options.outputs.push_back(target);
            else
                options.problems.push_back("--output takes WHAT@MONITOR: an instance's number (from 0), tiles or testcard, "
                                           "and a monitor's number as View > Outputs lists them (from 1), for example "
                                           "--output 0@2.");
            if (i + 1 < count) ++i;
        } else if (std::wcscmp(argument, L"--http") == 0) {
            const std::string text = i + 1 < count ? WideToUtf8(arguments[i + 1]) : std::string();
            if (!ParseListenAddress(text, &options.httpAddress, &options.httpPort))
                options.problems.push_back("--http takes the TCP port to serve the remote control on, or ADDRESS:PORT, "
                                           "for example --http 8080 or --http 0.0.0.0:8080.");
            if (i + 1 < count) ++i;
        } else if (std::wcscmp(argument, L"--http-token") == 0) {
            const std::string text = i + 1 < count ? WideToUtf8(arguments[i + 1]) : std::string();
            if (text.size() >= 8 && text.size() <= 256 && text.find_first_of(" \t\r\n&#%?+") == std::string::npos)
                options.httpToken = text;
            else
                options.problems.push_back("--http-token takes the token remote clients must give: 8 to 256 characters, "
                                           "no spaces and none of & # % ? +.");
            if (i + 1 < count) ++i;
        } else if (std::wcscmp(argument, L"--remote-files") == 0) {
            const std::string text = i + 1 < count ? WideToUtf8(arguments[i + 1]) : std::string();
            if (!text.empty() && KindOfPath(text) == PathKind::Folder)
                options.remoteFiles = text;
            else
                options.problems.push_back("--remote-files takes the folder whose files the remote control and OSC may "
                                           "name: an existing folder, for example --remote-files C:\\show.");
            if (i + 1 < count) ++i;
        } else if (std::wcscmp(argument, L"--timecode") == 0) {
            TimecodeSourceKind kind;
            std::string text = i + 1 < count ? WideToUtf8(arguments[i + 1]) : std::string(), device, reason;
            if (!text.empty() && ReadTimecodeSource(text, &kind, &device, &reason))
                options.timecodeSource = text;
            else
                options.problems.push_back("--timecode takes artnet, ltc (the default capture device) or ltc:DEVICE, "
                                           "for example --timecode artnet.");
            if (i + 1 < count) ++i;
        } else if (std::wcscmp(argument, L"--timecode-offset") == 0) {
            TimecodeLabel offset;
            const std::string text = i + 1 < count ? WideToUtf8(arguments[i + 1]) : std::string();
            if (ParseTimecode(text.c_str(), &offset))
                options.timecodeOffset = text;
            else
                options.problems.push_back("--timecode-offset takes HH:MM:SS:FF, for example --timecode-offset 01:00:00:00.");
            if (i + 1 < count) ++i;
        } else if (std::wcscmp(argument, L"--hang-limit") == 0) {
            if (i + 1 >= count || !ParseHangLimit(arguments[i + 1], &options.hangLimitSeconds))
                options.problems.push_back("--hang-limit takes a number of seconds from 0.1 to 86400; the limit stays " +
                                           FormatSeconds(options.hangLimitSeconds) + " s.");
            if (i + 1 < count) ++i;
        } else if (argument[0] == L'-' && argument[1] == L'-') {
            // Not a path: a block file never starts so, and a typo must not be loaded as one.
            options.unknownOptions.push_back(WideToUtf8(argument));
        } else {
            std::string path = WideToUtf8(argument);
            if (!path.empty()) options.blockPaths.push_back(path);
        }
    }
    LocalFree(arguments);
    if (!options.httpToken.empty() && options.httpPort == 0)
        options.problems.push_back("--http-token is the remote control's token: give --http too.");
    if (!options.timecodeOffset.empty() && options.timecodeSource.empty())
        options.problems.push_back("--timecode-offset is the offset of a chase: give --timecode too.");
    // A chunk starts at a whole frame; a start time beside it would say a second place to start.
    if (startGiven && startFrameGiven)
        options.problems.push_back("--start and --start-frame both say where the render starts: give one of them.");
    if (options.renderSettings.startFrame < 0)
        options.problems.push_back("--start-frame takes a whole number of frames from 0 to 1000000000.");
    if (options.renderSettings.preroll < 0.0) options.problems.push_back("--preroll takes seconds from 0 to 3600.");
    return options;
}

std::string UsageText() {
    return "Usage: tavrin.exe [options] [block.qvbdll | session.tavrin]...\n"
           "  --isolate             the blocks after it run each in a process of its own\n"
           "  --watch               reload every library when its file is rebuilt\n"
           "  --image FILE          the picture (or video) every image input is fed\n"
           "  --dmx artnet:U | sacn:U   listen to a DMX universe (as often as wanted)\n"
           "  --osc PORT            listen for OSC on a UDP port\n"
           "  --audio FILE | device:NAME   the sound audio mappings follow: a sound file played with the clock, or a capture device\n"
           "  --output WHAT@MONITOR an output window: an instance (0, 1, ..), tiles or testcard on a monitor\n"
           "                        numbered from 1 (as often as wanted)\n"
           "  --http [ADDRESS:]PORT serve the remote control (HTTP, WebSocket, a page) on 127.0.0.1 or ADDRESS\n"
           "  --http-token TOKEN    the token every remote request must carry (made when not given off loopback)\n"
           "  --remote-files DIR    commands from the remote control and OSC may name files inside DIR (none without)\n"
           "  --timecode artnet | ltc | ltc:DEVICE   the clock chases Art-Net timecode or LTC\n"
           "  --timecode-offset HH:MM:SS:FF   the timecode that is the clock's 0\n"
           "  --log FILE            append every block log line to FILE\n"
           "  --hang-limit S        seconds a block may take before it is stopped (0.1 to 86400)\n"
           "  --no-guard            no crash guard\n"
           "  --no-dumps            faults write no minidump\n"
           "  --frame-count FILE    write the number of frames drawn to FILE every 30 frames\n"
           "  --render FOLDER --frames N --fps F [--start T | --start-frame N] [--preroll S]\n"
           "                 [--format png|hap] [--alpha] [--size WxH]\n"
           "                        render the blocks or session to files, then exit (--start-frame: a chunk\n"
           "                        of a longer render, its files numbered from N; --preroll: seconds rendered\n"
           "                        before the first frame and not written)\n"
           "  --join-movies OUT.mov IN.mov...   join HAP movies of one size, rate and codec, then exit";
}

std::string BlockLoadFailureText(const std::string& path, const std::string& reason) {
    return "Tavrin could not load this block:\n\n" + path + "\n\n" +
           (reason.empty() ? "The file is missing, is not a block library, or the block refused to open." : reason);
}
