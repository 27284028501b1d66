// Everything that changes the host, as one typed list: whoever sends a change
// (the menus and keys, the windows, OSC, a script) posts one of these, and
// the host applies every posted command at one point of the frame, in the
// order posted. Commands are plain data: instances are named by serial (their
// number for as long as Tavrin runs), libraries by path, properties by id.
// No command opens a dialog; whoever asks chose the path already.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

enum class CommandKind {
    LoadLibrary,        // path; flag: isolated
    UnloadLibrary,      // path
    ReloadLibrary,      // path; flag: keep the values the user changed
    ReloadAll,
    ReloadFaultedWithoutValues,  // every library that faulted restoring its values
    SetWatch,           // flag: on
    AddInstance,        // path: of the library
    RemoveInstance,     // instance
    ResetValues,        // instance: every value back to the block's own
    SetValue,           // instance, id, text: the value as a session keeps it; flag: numbers from
                        // outside, kept inside the property's range (a remote control's)
    SetLayer,           // instance, text: a layer's name, or "" for none
    SetOutputSize,      // numbers[0] x numbers[1]
    Play,
    Pause,
    Seek,               // numbers[0]: seconds
    Step,               // numbers[0]: +1 forward, -1 back
    SetTransport,       // numbers: fixed rate, speed, loop in, loop out; flag: loop
    SetFixedRate,       // numbers[0]: frames a second, 0 for the measured rate
    OpenSession,        // path; flag: replace what is loaded
    SaveSession,        // path
    Undo,
    Redo,
    ShowWindow,         // id: the window's name; flag: shown
    SetTileLayout,      // flag: the tiles in the area the panel windows leave free
    CancelRender,       // the offline render stops after the frame it is rendering
    SetTimecode,        // text: the source ("" off, "artnet", "ltc", "ltc:DEVICE"); id: the offset
                        // HH:MM:SS:FF; numbers: freewheel frames, expected rate (0 none)
    CueGo,              // the next cue fires
    CueBack,            // the one before the last fired
    FireCue,            // text: a cue's number as the list shows it (from 1) or its name
    RecordCue,          // id: "all", "instance" or "changed"; instance (for "instance"); text: a name ("" for Cue N)
    SetCueList,         // text: the whole list as JSON, instances by serial (an edit in the Cues window)
    SetCueTrigger,      // id: a DMX universe ("artnet:1"; "" for none); numbers[0]: its channel, 1 to 512
    SetAudioInput,      // flag: a capture device, text its name ("" the default); else path: a sound
                        // file ("" for no sound)
    SetAudioListen,     // flag: heard through the default output
    SetAudioBands,      // numbers[0], numbers[1]: where low, mid and high meet, in Hz
    SetTempo,           // numbers[0]: beats a minute, 20 to 400
    FollowTempo,        // flag: the tempo follows the sound's estimate
    TapTempo,           // numbers[0]: when the tap was, SteadySeconds()
    SetOutputs,         // text: every output window as JSON, as sessions keep them
    ListMonitors,       // the monitors changed: outputs stay on theirs or move to the primary
    // An instance's inputs, each `text` holding the entry a session keeps for it:
    SetImageInput,      // instance; text: an "images" entry ({"property": …, "source": …})
    SetAutomation,      // instance; text: an "automation" entry ("on": false leaves it off)
    RemoveAutomation,   // instance, id: the property
    SetAudioMapping,    // instance; text: an "audio" entry
    RemoveAudioMapping, // instance, id: the property
    SetDmx,             // instance; text: its "dmx" object
    StartRender,        // text: the render's settings as JSON (RenderSettingsFromJson)
    SaveFrame,          // instance, path: a PNG of its next frame
    StartOsc,           // numbers[0]: the UDP port
    StopOsc,
    StartDmx,           // id: the universe ("artnet:1")
    StopDmx,            // id: the universe
    StartRemote,        // text: the address; numbers[0]: the port; id: the token ("" none); flag: make one
    StopRemote,
};

// Who posted a command: refusals a person caused are told in a message box,
// the others only in their result.
enum class CommandSender { Window, Osc, CommandLine, Script, Dmx, Remote };

struct HostCommand {
    CommandKind kind = CommandKind::Play;
    CommandSender sender = CommandSender::Script;
    std::string path;
    std::uint64_t instance = 0;
    // The instance by its number in the tiles, as senders outside Tavrin name
    // it; -1 when `instance` names it by serial. Resolved when applied.
    int place = -1;
    std::string id;
    std::string text;
    double numbers[4] = {};
    bool flag = false;
    // Tell the person what the result says (a refusal, or what was skipped) in a message box.
    bool tell = false;
    // Whether applying it records its own step to undo; false when the sender
    // records the step (a window's drag is one step, however many changes it posts).
    bool undoStep = true;
};

// What became of a command. A refused one changed nothing and says why:
// Invalid when an argument was wrong, Forbidden when its sender may not name
// a path it named, Refused when the host cannot do it now.
struct CommandResult {
    enum class State { Pending, Done, Refused, Invalid, Forbidden, Unknown };
    State state = State::Unknown;
    std::string reason;
    std::string data;  // a JSON value some commands answer with ("" for none)
    std::uint64_t frame = 0;  // the frame that applied it
};

// Results as a handler gives them.
namespace Results {
inline CommandResult Of(CommandResult::State state, std::string reason = std::string()) {
    CommandResult r;
    r.state = state;
    r.reason = std::move(reason);
    return r;
}
inline CommandResult Done() { return Of(CommandResult::State::Done); }
inline CommandResult Refused(std::string reason) { return Of(CommandResult::State::Refused, std::move(reason)); }
inline CommandResult Invalid(std::string reason) { return Of(CommandResult::State::Invalid, std::move(reason)); }
inline CommandResult Forbidden(std::string reason) { return Of(CommandResult::State::Forbidden, std::move(reason)); }
}  // namespace Results

// Refused, Invalid or Forbidden: it changed nothing, and its reason says why.
inline bool IsRefusal(CommandResult::State state) {
    return state == CommandResult::State::Refused || state == CommandResult::State::Invalid ||
           state == CommandResult::State::Forbidden;
}

// The name a command goes by in messages, logs and from outside ("unload-library").
const char* CommandName(CommandKind kind);

// The commands, each made whole: what the senders call.
namespace Commands {
HostCommand Path(CommandKind kind, const std::string& path, bool flag = false);
HostCommand Instance(CommandKind kind, std::uint64_t instance);
HostCommand SetValue(std::uint64_t instance, const std::string& id, const std::string& text);
HostCommand SetLayer(std::uint64_t instance, const std::string& layer);
HostCommand Number(CommandKind kind, double value);
HostCommand Plain(CommandKind kind);
HostCommand ShowWindow(const std::string& name, bool shown);
}  // namespace Commands
