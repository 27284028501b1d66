/*
 * Turns the process's command line into a StartupOptions and words the texts for usage and for a
 * block that did not load. ParseCommandLine splits the line, looks arguments up in the kOptions
 * table and lets the matching row check and store its value; the rest become block paths or
 * unknown options. A bad option does not stop the parse: its problem line is collected and reading
 * goes on. Checks that span two options run after the loop, so those pairs may come in either
 * order. UsageText walks the same table, which keeps an option's help beside its parser.
 */
#include "app/CommandLine.h"

#include <cmath>
#include <cstdlib>

#include <windows.h>
#include <shellapi.h>

#include "block/FaultText.h"
#include "platform/TextConversion.h"
#include "platform/Utf8Files.h"
#include "remote/RemoteControl.h"
#include "timecode/TimecodeSettings.h"

namespace {
// Seconds between 0.1 s and a day; anything else is not a hang limit.
bool ParseHangLimit(const std::string& text, double* seconds) {
    // strtod leaves `end` at the first character it could not read, so "5s" is refused by its
    // trailing "s". Empty text needs its own test: there `end` points at the terminator too and
    // would look fully read. The range is written as a negated "inside" test because every
    // comparison with NaN is false, so "nan" fails it.
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(value >= 0.1 && value <= 86400.0)) return false;
    *seconds = value;
    return true;
}

// Any finite number that fills the whole text; `value` is untouched on failure. Ranges and
// whole-number tests are left to the option rows.
bool ParseNumber(const std::string& text, double* value) {
    char* end = nullptr;
    // strtod also reads "inf" and "nan", and gives infinity for an overflow such as 1e999. The
    // isfinite test turns these away, so the rows compare and cast finite values only.
    const double read = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(read)) return false;
    *value = read;
    return true;
}

// What the parse remembers across options: a start given two ways is refused.
struct ParseState {
    // Set only once the option's number has been read, so a --start that already failed to parse
    // does not also raise the "give one of them" problem.
    bool startGiven = false;
    bool startFrameGiven = false;
};

// An option's own part of the parse: `argument` is null for a switch, and
// for an option that takes one but came last. False with the problem line.
using TakeOption = bool (*)(StartupOptions& o, ParseState& state, const std::string* argument, std::string* problem);

// A null `argument` does two jobs: the usage line shows none, and the parse loop leaves the next
// argument alone. `take` is a plain function pointer, so a row's lambda cannot capture anything;
// what it must remember goes into StartupOptions or ParseState.
struct OptionRow {
    const char* name;
    const char* argument;  // as the usage line shows it; null for a switch
    const char* usage;     // its usage line after the name (null: told on another row's line)
    TakeOption take;
};

// Returns false so that a row can store its problem line and report failure in one return
// statement.
bool Fail(std::string* problem, std::string text) {
    *problem = std::move(text);
    return false;
}

// For options whose argument is a number: a missing argument and an unreadable one give the same
// problem line. On failure `value` keeps what it held.
bool TakeNumber(const std::string* a, double* value, const char* name, std::string* problem) {
    if (!a || !ParseNumber(*a, value)) return Fail(problem, std::string(name) + " takes a number.");
    return true;
}

// One row per option, in the usage text's order.
const OptionRow kOptions[] = {
    {"--isolate", nullptr, "the blocks after it run each in a process of its own",
     [](StartupOptions& o, ParseState&, const std::string*, std::string*) {
         // The blocks already read are counted, so position matters: "A --isolate B C" stores 1,
         // and B and C are isolated. The starting value is the largest size_t, which makes the
         // first --isolate take effect; a second one finds an index no greater than the count and
         // changes nothing.
         if (o.isolateFrom > o.blockPaths.size()) o.isolateFrom = o.blockPaths.size();
         return true;
     }},
    {"--watch", nullptr, "reload every library when its file is rebuilt",
     [](StartupOptions& o, ParseState&, const std::string*, std::string*) { return o.watch = true; }},
    {"--image", "FILE", "the picture (or video) every image input is fed",
     [](StartupOptions& o, ParseState&, const std::string* a, std::string* p) {
         if (!a) return Fail(p, "--image takes the picture to feed every image input of the blocks loaded.");
         o.imageFile = *a;
         return true;
     }},
    {"--dmx", "artnet:U | sacn:U", "listen to a DMX universe (as often as wanted)",
     [](StartupOptions& o, ParseState&, const std::string* a, std::string* p) {
         DmxUniverseId id;
         if (!a || !ParseDmxUniverse(*a, &id))
             return Fail(p, "--dmx takes artnet:U (a port-address from 0 to 32767) or sacn:U (a universe from 1 to 63999), "
                            "for example --dmx artnet:1.");
         o.dmx.push_back(id);
         return true;
     }},
    {"--osc", "PORT", "listen for OSC on a UDP port",
     [](StartupOptions& o, ParseState&, const std::string* a, std::string* p) {
         double port = 0.0;
         // The range test must come before the cast, as converting a double that does not fit an
         // int is undefined. The last comparison refuses fractions: 9000.5 casts to 9000, which
         // differs.
         if (!a || !ParseNumber(*a, &port) || !(port >= 1.0 && port <= 65535.0) || port != static_cast<int>(port))
             return Fail(p, "--osc takes the UDP port to listen on, from 1 to 65535, for example --osc 9000.");
         o.oscPort = static_cast<int>(port);
         return true;
     }},
    {"--audio", "FILE | device:NAME", "the sound audio mappings follow: a sound file played with the clock, or a capture device",
     [](StartupOptions& o, ParseState&, const std::string* a, std::string* p) {
         if (!a || a->empty())
             return Fail(p, "--audio takes a sound file, or device:NAME for a capture device (device: for the default one), "
                            "for example --audio song.wav.");
         // The prefix is 7 characters long, so "device:" alone leaves an empty device name, which
         // stands for the default device.
         if (a->compare(0, 7, "device:") == 0) {
             o.audio.live = true;
             o.audio.device = a->substr(7);
         } else {
             o.audio.file = *a;
         }
         return true;
     }},
    {"--output", "WHAT@MONITOR",
     "an output window: an instance (0, 1, ..), tiles or testcard on a monitor\n"
     "                        numbered from 1 (as often as wanted)",
     [](StartupOptions& o, ParseState&, const std::string* a, std::string* p) {
         OutputTarget target;
         std::string why;
         if (!a || !ParseOutputTarget(*a, &target, &why))
             return Fail(p, "--output takes WHAT@MONITOR: an instance's number (from 0), tiles or testcard, and a monitor's "
                            "number as View > Outputs lists them (from 1), for example --output 0@2.");
         o.outputs.push_back(target);
         return true;
     }},
    {"--http", "[ADDRESS:]PORT", "serve the remote control (HTTP, WebSocket, a page) on 127.0.0.1 or ADDRESS",
     [](StartupOptions& o, ParseState&, const std::string* a, std::string* p) {
         if (!a || !ParseListenAddress(*a, &o.httpAddress, &o.httpPort))
             return Fail(p, "--http takes the TCP port to serve the remote control on, or ADDRESS:PORT, for example "
                            "--http 8080 or --http 0.0.0.0:8080.");
         return true;
     }},
    {"--http-token", "TOKEN", "the token every remote request must carry (made when not given off loopback)",
     [](StartupOptions& o, ParseState&, const std::string* a, std::string* p) {
         // The length is counted in UTF-8 bytes, so a letter outside ASCII counts more than once.
         // The refused signs have meanings of their own in a URL.
         if (!a || a->size() < 8 || a->size() > 256 || a->find_first_of(" \t\r\n&#%?+") != std::string::npos)
             return Fail(p, "--http-token takes the token remote clients must give: 8 to 256 characters, no spaces and "
                            "none of & # % ? +.");
         o.httpToken = *a;
         return true;
     }},
    {"--remote-files", "DIR", "commands from the remote control and OSC may name files inside DIR (none without)",
     [](StartupOptions& o, ParseState&, const std::string* a, std::string* p) {
         if (!a || a->empty() || KindOfPath(*a) != PathKind::Folder)
             return Fail(p, "--remote-files takes the folder whose files the remote control and OSC may name: an existing "
                            "folder, for example --remote-files C:\\show.");
         o.remoteFiles = *a;
         return true;
     }},
    {"--timecode", "artnet | ltc | ltc:DEVICE", "the clock chases Art-Net timecode or LTC",
     [](StartupOptions& o, ParseState&, const std::string* a, std::string* p) {
         TimecodeSourceKind kind;
         std::string device, reason;
         // Parsed here only as a check: the text itself is stored, so whoever uses timecodeSource
         // has to read it again.
         if (!a || a->empty() || !ReadTimecodeSource(*a, &kind, &device, &reason))
             return Fail(p, "--timecode takes artnet, ltc (the default capture device) or ltc:DEVICE, for example "
                            "--timecode artnet.");
         o.timecodeSource = *a;
         return true;
     }},
    {"--timecode-offset", "HH:MM:SS:FF", "the timecode that is the clock's 0",
     [](StartupOptions& o, ParseState&, const std::string* a, std::string* p) {
         TimecodeLabel offset;
         if (!a || !ParseTimecode(a->c_str(), &offset))
             return Fail(p, "--timecode-offset takes HH:MM:SS:FF, for example --timecode-offset 01:00:00:00.");
         o.timecodeOffset = *a;
         return true;
     }},
    {"--log", "FILE", "append every block log line to FILE",
     [](StartupOptions& o, ParseState&, const std::string* a, std::string* p) {
         if (!a) return Fail(p, "--log takes the file to append the block log to.");
         o.logFile = *a;
         return true;
     }},
    {"--hang-limit", "S", "seconds a block may take before it is stopped (0.1 to 86400)",
     [](StartupOptions& o, ParseState&, const std::string* a, std::string* p) {
         // A refused limit leaves hangLimitSeconds alone, so the message can quote the limit still
         // in force: 10 s unless an earlier --hang-limit changed it.
         if (!a || !ParseHangLimit(*a, &o.hangLimitSeconds))
             return Fail(p, "--hang-limit takes a number of seconds from 0.1 to 86400; the limit stays " +
                                FormatSeconds(o.hangLimitSeconds) + " s.");
         return true;
     }},
    {"--no-guard", nullptr, "no crash guard",
     [](StartupOptions& o, ParseState&, const std::string*, std::string*) {
         o.guard = false;
         return true;
     }},
    {"--no-dumps", nullptr, "faults write no minidump",
     [](StartupOptions& o, ParseState&, const std::string*, std::string*) {
         o.writeDumps = false;
         return true;
     }},
    {"--frame-count", "FILE", "write the number of frames drawn to FILE every 30 frames",
     [](StartupOptions& o, ParseState&, const std::string* a, std::string* p) {
         if (!a) return Fail(p, "--frame-count takes the file to write the number of frames drawn to.");
         o.frameCountFile = *a;
         return true;
     }},
    {"--render",
     "FOLDER --frames N --fps F [--start T | --start-frame N] [--preroll S]\n"
     "                 [--format png|hap] [--alpha] [--size WxH]",
     "\n                        render the blocks or session to files, then exit (--start-frame: a chunk\n"
     "                        of a longer render, its files numbered from N; --preroll: seconds rendered\n"
     "                        before the first frame and not written)",
     [](StartupOptions& o, ParseState&, const std::string* a, std::string* p) {
         // Set before the argument is checked, so a --render without its folder still counts as a
         // render run, with a problem noted.
         o.render = true;
         if (!a) return Fail(p, "--render takes the folder to write the frames into.");
         o.renderSettings.folder = *a;
         return true;
     }},
    {"--frames", "N", nullptr,
     [](StartupOptions& o, ParseState&, const std::string* a, std::string* p) {
         double v = 0.0;
         if (!TakeNumber(a, &v, "--frames", p)) return false;
         // A number that is not whole or lies outside 1 to 10 million is stored as -1 and the row
         // still succeeds, so "--frames 2.5" adds no problem line in this parse.
         o.renderSettings.frames = v >= 1.0 && v <= 1e7 && v == static_cast<int>(v) ? static_cast<int>(v) : -1;
         return true;
     }},
    {"--fps", "F", nullptr,
     [](StartupOptions& o, ParseState&, const std::string* a, std::string* p) {
         return TakeNumber(a, &o.renderSettings.fps, "--fps", p);
     }},
    {"--start", "T", nullptr,
     [](StartupOptions& o, ParseState& state, const std::string* a, std::string* p) {
         if (!TakeNumber(a, &o.renderSettings.start, "--start", p)) return false;
         state.startGiven = true;
         return true;
     }},
    {"--start-frame", "N", nullptr,
     [](StartupOptions& o, ParseState& state, const std::string* a, std::string* p) {
         double v = 0.0;
         if (!TakeNumber(a, &v, "--start-frame", p)) return false;
         // -1 marks a number that is no valid frame; the check after the parse loop turns it into
         // a problem line. As only the final value is looked at, a later valid --start-frame
         // replaces a bad one.
         o.renderSettings.startFrame = v >= 0.0 && v <= 1e9 && v == std::floor(v) ? static_cast<long long>(v) : -1;
         state.startFrameGiven = true;
         return true;
     }},
    {"--preroll", "S", nullptr,
     [](StartupOptions& o, ParseState&, const std::string* a, std::string* p) {
         double v = 0.0;
         if (!TakeNumber(a, &v, "--preroll", p)) return false;
         // Out of range becomes -1.0, reported after the loop as for --start-frame. Fractions of a
         // second are allowed here.
         o.renderSettings.preroll = v >= 0.0 && v <= 3600.0 ? v : -1.0;
         return true;
     }},
    {"--format", "png|hap", nullptr,
     [](StartupOptions& o, ParseState&, const std::string* a, std::string* p) {
         if (a && *a == "png") o.renderSettings.format = RenderFormat::Png;
         else if (a && *a == "hap") o.renderSettings.format = RenderFormat::Hap;
         else return Fail(p, "--format takes png or hap.");
         return true;
     }},
    {"--alpha", nullptr, nullptr,
     [](StartupOptions& o, ParseState&, const std::string*, std::string*) { return o.renderSettings.alpha = true; }},
    {"--size", "WxH", nullptr,
     [](StartupOptions& o, ParseState&, const std::string* a, std::string* p) {
         if (!a || !ParseRenderSize(*a, &o.renderSettings.width, &o.renderSettings.height))
             return Fail(p, "--size takes WIDTHxHEIGHT, each from 1 to 16384, for example 1920x1080.");
         return true;
     }},
};

// Names must match exactly, case included. "--fps=30" therefore finds no row and ends up among the
// unknown options. The pointer returned is into the constant table and stays valid.
const OptionRow* FindOption(const std::string& name) {
    for (const OptionRow& row : kOptions)
        if (name == row.name) return &row;
    return nullptr;
}
}  // namespace

// Expects the full command line with the program's name first, since argument 0 is skipped. Null
// or empty text returns the defaults early: CommandLineToArgvW answers an empty string with the
// path of the running program.
StartupOptions ParseCommandLine(const wchar_t* commandLine) {
    StartupOptions options;
    ParseState state;
    if (!commandLine || !*commandLine) return options;
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(commandLine, &count);
    if (!arguments) return options;
    for (int i = 1; i < count; ++i) {
        const std::string argument = WideToUtf8(arguments[i]);
        if (argument == "--join-movies") {
            // Every argument after it is a movie: the output, then the inputs in order.
            options.joinMovies = true;
            // The loop after this takes all that is left, so options must stand before
            // --join-movies: a --watch behind it would be taken for a movie.
            if (i + 1 < count) options.joinedMovie = WideToUtf8(arguments[++i]);
            while (i + 1 < count) options.moviesToJoin.push_back(WideToUtf8(arguments[++i]));
            if (options.moviesToJoin.empty())
                options.problems.push_back("--join-movies takes the movie to write, then the HAP movies to join in order.");
        } else if (const OptionRow* row = FindOption(argument)) {
            // An option that takes an argument takes the next one, whatever it is.
            std::string value, problem;
            // False for a switch, and for an option that came last with nothing to take. "--log
            // --watch" logs to a file named "--watch" and switches no watching on.
            const bool given = row->argument && i + 1 < count;
            if (given) value = WideToUtf8(arguments[++i]);
            // `value` lives for this one turn of the loop, so a row must copy the text and never
            // keep the pointer.
            if (!row->take(options, state, row->argument && given ? &value : nullptr, &problem))
                options.problems.push_back(problem);
        } else if (argument.size() >= 2 && argument[0] == '-' && argument[1] == '-') {
            // Not a path: a block file never starts so, and a typo must not be loaded as one.
            options.unknownOptions.push_back(argument);
        } else if (!argument.empty()) {
            // Order is kept, as isolateFrom is an index into this list. An argument with a single
            // dash also lands here.
            options.blockPaths.push_back(argument);
        }
    }
    // Frees the array and its strings, which are one allocation, so the loop above must not return
    // early.
    LocalFree(arguments);
    if (!options.httpToken.empty() && options.httpPort == 0)
        options.problems.push_back("--http-token is the remote control's token: give --http too.");
    if (!options.timecodeOffset.empty() && options.timecodeSource.empty())
        options.problems.push_back("--timecode-offset is the offset of a chase: give --timecode too.");
    // A chunk starts at a whole frame; a start time beside it would say a second place to start.
    if (state.startGiven && state.startFrameGiven)
        options.problems.push_back("--start and --start-frame both say where the render starts: give one of them.");
    if (options.renderSettings.startFrame < 0)
        options.problems.push_back("--start-frame takes a whole number of frames from 0 to 1000000000.");
    if (options.renderSettings.preroll < 0.0) options.problems.push_back("--preroll takes seconds from 0 to 3600.");
    return options;
}

std::string UsageText() {
    std::string text = "Usage: tavrin.exe [options] [block.qvbdll | session.tavrin]...\n";
    for (const OptionRow& row : kOptions) {
        if (!row.usage) continue;
        // Text shorter than 24 characters is padded to 24: "  --watch" has 9 and gets 15 spaces. "
        // --audio FILE | device:NAME" has 28 and gets 3. Usage that begins with a line break gets
        // none, as it brings its own indent.
        std::string line = std::string("  ") + row.name + (row.argument ? std::string(" ") + row.argument : std::string());
        // The name and its argument in a column of 22, or on their own when longer.
        if (row.usage[0] != '\n') line += line.size() < 24 ? std::string(24 - line.size(), ' ') : std::string("   ");
        text += line + row.usage + "\n";
    }
    // Added by hand because --join-movies has no row: the parse loop handles it before looking in
    // the table.
    return text + "  --join-movies OUT.mov IN.mov...   join HAP movies of one size, rate and codec, then exit";
}

std::string BlockLoadFailureText(const std::string& path, const std::string& reason) {
    return "Tavrin could not load this block:\n\n" + path + "\n\n" +
           (reason.empty() ? "The file is missing, is not a block library, or the block refused to open." : reason);
}
