// Each kind of command's arguments as a struct of its own, named as the
// command's JSON arguments are: a sender fills in what the command needs and
// nothing else, and a handler reads it by name. Entries a session keeps (an
// image input, an automation wave, a sound mapping, a DMX patch) travel as
// the session's own JSON text, so the session's reader is the one that reads
// them.
#pragma once

#include <cstdint>
#include <string>

// An instance as a command names it: by serial (Tavrin's own windows, which
// know it for as long as Tavrin runs) or by its number in the tiles (senders
// outside Tavrin). Resolved when the command is applied.
struct InstanceRef {
    std::uint64_t serial = 0;
    int place = -1;  // -1: `serial` names it
};
inline InstanceRef BySerial(std::uint64_t serial) { return InstanceRef{serial, -1}; }
inline InstanceRef ByPlace(int place) { return InstanceRef{0, place}; }

namespace Cmd {
struct LoadLibrary { std::string path; bool isolated = false; };
struct UnloadLibrary { std::string path; };
struct ReloadLibrary { std::string path; bool keepValues = true; };  // keep the values the user changed
struct ReloadAll {};
struct ReloadFaultedWithoutValues {};  // every library that faulted, restoring none of its values
struct SetWatch { bool on = false; };
struct AddInstance { std::string path; };  // of the library
struct RemoveInstance { InstanceRef instance; };
struct ResetValues { InstanceRef instance; };  // every value back to the block's own
struct SetValue {
    InstanceRef instance;
    std::string property;  // its id
    std::string value;     // as a session keeps it
    // Numbers from outside (a remote control's) are kept inside the property's range.
    bool keepInRange = false;
};
struct SetLayer { InstanceRef instance; std::string layer; };  // a name, an index, or "" for none
struct SetOutputSize { double width = 0, height = 0; };
struct Play {};
struct Pause {};
struct Seek { double time = 0; };  // seconds
struct Step { double by = 0; };    // +1 forward, -1 back
struct SetTransport {
    double fixedRate = 0, speed = 1, loopIn = 0, loopOut = 0;
    bool loop = false;
};
struct SetFixedRate { double fps = 0; };  // 0 for the measured rate
struct OpenSession { std::string path; bool replace = true; };  // replace what is loaded
struct SaveSession { std::string path; };
struct Undo {};
struct Redo {};
struct ShowWindow { std::string window; bool shown = true; };
struct SetTileLayout { bool freeArea = false; };  // the tiles in the area the panel windows leave free
struct CancelRender {};  // the render stops after the frame it is rendering
struct SetTimecode {
    std::string source;  // "" off, "artnet", "ltc", "ltc:DEVICE"
    std::string offset;  // HH:MM:SS:FF
    double freewheel = 0;  // frames
    double rate = 0;       // the expected rate, 0 for none
};
struct CueGo {};
struct CueBack {};  // the one before the last fired
struct FireCue { std::string cue; };  // its number as the list shows it (from 1) or its name
struct RecordCue {
    std::string scope;     // "all", "instance" or "changed"
    InstanceRef scopeInstance;  // for "instance"
    std::string name;           // "" for Cue N
};
struct SetCueList { std::string cues; };  // the whole list as JSON, instances by serial
struct SetCueTrigger {
    std::string universe;  // "artnet:1"; "" for none
    double channel = 0;    // 1 to 512
};
struct SetAudioInput {
    bool device = false;     // a capture device, else a sound file
    std::string deviceName;  // "" the default
    std::string file;        // "" for no sound
};
struct SetAudioListen { bool on = false; };  // heard through the default output
struct SetAudioBands { double lowMid = 0, midHigh = 0; };  // Hz
struct SetTempo { double bpm = 0; };  // 20 to 400
struct FollowTempo { bool on = false; };
struct TapTempo { double when = 0; };  // SteadySeconds()
struct SetOutputs { std::string outputs; };  // every output window as JSON, as sessions keep them
struct ListMonitors {};  // the monitors changed: outputs stay on theirs or move to the primary
struct SetImageInput { InstanceRef instance; std::string entry; };  // an "images" entry
struct SetAutomation { InstanceRef instance; std::string entry; };  // an "automation" entry
struct RemoveAutomation { InstanceRef instance; std::string property; };
struct SetAudioMapping { InstanceRef instance; std::string entry; };  // an "audio" entry
struct RemoveAudioMapping { InstanceRef instance; std::string property; };
struct SetDmx { InstanceRef instance; std::string entry; };  // its "dmx" object
struct StartRender { std::string settings; };  // as JSON (RenderSettingsFromJson)
struct SaveFrame { InstanceRef instance; std::string path; };  // a PNG of its next frame
struct StartOsc { int port = 0; };
struct StopOsc {};
struct StartDmx { std::string universe; };  // "artnet:1"
struct StopDmx { std::string universe; };
struct StartRemote {
    std::string address;
    int port = 0;
    std::string token;       // "" for none
    bool makeToken = false;  // make one
};
struct StopRemote {};
}  // namespace Cmd
