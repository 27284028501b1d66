// A session file: the blocks, their instances with every changed value and
// their layer, and the output size, as JSON:
//   { "tavrinSession": 1, "outputWidth": 956, "outputHeight": 532,
//     "blocks": [ { "path": "blocks\\glow.qvbdll",
//                   "instances": [ { "layer": "{GUID}", "values": { "speed": "0.65" } } ] } ] }
// A block run in a process of its own also has "isolated": true. An instance
// entry may hold its inputs ("dmx": {...}, see SavedInputs), and the top level
// the DMX universes that were running ("dmxUniverses": ["artnet:1"]).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "block/SavedValues.h"
#include "cues/Cue.h"
#include "dmx/DmxUniverseId.h"
#include "inputs/SavedInputs.h"
#include "outputs/OutputSettings.h"
#include "timecode/TimecodeSettings.h"
#include "audio/AudioInputSettings.h"
#include "transport/Transport.h"

struct SessionInstance {
    SavedInstance saved;  // values and layer
    SavedInputs inputs;
};

struct SessionBlock {
    std::string path;  // UTF-8; absolute, or relative to the session file's folder
    bool isolated = false;  // "isolated": true: the library runs in a process of its own
    std::vector<SessionInstance> instances;
};

// "osc": {"port": 9000}: the OSC listener. "remote": {"address": "0.0.0.0",
// "port": 8080, "token": true}: the remote control, and whether it asks for a
// token, never the token itself (a session that starts it makes a new one).
// "windows": ["Transport", "Cues"]: the View menu's windows that were open.
struct SessionConnections {
    bool hasOsc = false;
    int oscPort = 0;
    bool hasRemote = false;
    std::string remoteAddress;
    int remotePort = 0;
    bool remoteToken = false;
    bool hasWindows = false;
    std::vector<std::string> windows;
};

struct Session {
    int outputWidth = 0;
    int outputHeight = 0;
    std::vector<SessionBlock> blocks;
    std::vector<DmxUniverseId> dmxUniverses;  // started when the session opens
    // "transport": fixed rate, speed and loop points; written only when not
    // the untouched transport's (the paused state is never kept).
    bool hasTransport = false;
    TransportSettings transport;
    // "view": {"tilesInFreeArea": true}: the tiles keep out from under the
    // panel windows. Written only when on.
    bool hasView = false;
    bool tilesInFreeArea = false;
    // "timecode": {"source": "artnet", "offset": "01:00:00:00", "freewheel": 10,
    // "rate": 25}: the clock chases timecode. Written only while it does.
    bool hasTimecode = false;
    TimecodeSettings timecode;
    // "audioInput": {"file": "song.wav"} or {"device": "NAME"} ("" the default
    // capture device), and "bandEdges": [250, 4000] where low, mid and high
    // meet when they are not those: the sound mappings listen to. Written
    // while there is one.
    bool hasAudioInput = false;
    AudioInputSettings audioInput;
    // "tempo": {"bpm": 128, "follow": false}: what waves with rates in beats
    // count. Written when it is not 120 BPM unfollowed.
    bool hasTempo = false;
    double tempoBpm = 120.0;
    bool tempoFollow = false;
    // "cues": the cue list, instances by their place among the session's
    // instances (block by block, in the order written). Written when there are cues.
    std::vector<Cue> cues;
    // "outputs": [{"show": 0, "monitor": 2, "fit": "fit"}]: the output
    // windows, an instance by its place among the session's instances.
    // Written when there are any.
    bool hasOutputs = false;
    std::vector<OutputSettings> outputs;
    // How the show is reached and looked at; each written while it holds,
    // and left as it is by a session without it.
    SessionConnections connections;
};

std::string SessionToJson(const Session& session);
// Each file a session names: its blocks, its image inputs' pictures and
// videos, and its sound file.
void ForEachSessionPath(Session* session, const std::function<void(std::string*)>& each);
// The paths inside `showFolder` (or below it) made relative to `saveFolder`,
// where the file is written; others stay absolute. A session saved into its
// show folder names what is in it as "song.wav" and "clips\\reel.mov"; a
// background save elsewhere as "..\\song.wav". No show folder: nothing changes.
void TellPathsRelative(Session* session, const std::string& saveFolder, const std::string& showFolder);

// Reads a session; a relative block path is made absolute against
// `sessionFolder`. False with `error` naming the line and column of what
// is wrong.
bool SessionFromJson(const std::string& text, const std::string& sessionFolder, Session* session, std::string* error);

// One instance entry, {"layer": "GUID", "values": {"id": "text"}}: what a
// session holds per instance and what tavrin-check's --values file holds.
bool SavedInstanceFromJson(const nlohmann::json& entry, SavedInstance* instance, std::string* error);

// Writes a new file beside `path` and renames it over the old one, so a
// failure never leaves half a session.
bool WriteFileWhole(const std::string& path, const std::string& text, std::string* error);

// Whether a command-line argument names a session (".tavrin", any case).
bool IsSessionPath(const std::string& path);
