// Every input that drives instances, and the one step that applies them at
// the start of a frame, before any instance renders.
#pragma once

#include <cstdint>

#include <vector>

#include "audio/AudioInput.h"
#include "audio/Tempo.h"
#include "dmx/DmxInput.h"
#include "osc/OscInput.h"
#include "inputs/InstanceInputs.h"

class BlockInstance;
struct ID3D11Device;
struct ID3D11DeviceContext;
struct ID3D11Texture2D;

// What the frame-start step needs of the frame: the device sources make
// their textures on, the clock, and the output size sources may follow.
struct FrameStart {
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    double time = 0.0;
    double delta = 0.0;  // how far the clock moved to get there (a sound file plays that interval)
    // How long a source may wait for the frame `time` asks for: 0 live, more in an offline render.
    double frameWaitSeconds = 0.0;
    // Whether the frame's sound may be heard ("Listen"): an offline render's is not.
    bool audible = true;
    int outputWidth = 0;
    int outputHeight = 0;
    // The transport's loop, for automations that count cycles per loop (length 0: none).
    double loopStart = 0.0;
    double loopLength = 0.0;
    // Where OSC's transport commands are posted; null drops them.
    CommandQueue* commands = nullptr;
    // The host's frame number: inputs that share a source bring it up to the frame's time once.
    std::uint64_t frame = 0;
};

class HostInputs {
public:
    DmxInput dmx;
    OscInput osc;
    AudioInput audio;  // a capture device or a file playing with the clock; none until chosen
    Tempo tempo;       // what waves with rates in beats count

    // A new instance's record, with what each input gives new instances.
    InstanceInputs* MakeRecord();

    // Writes what the inputs say into each instance's property objects: the
    // frame's sound analysed once, then each driver of the table in
    // inputs/InputDrivers.cpp in its order (DMX, OSC, automation, audio), so a
    // later driver wins where two drive one property; then each image input's
    // picture for the frame's time (the host hands it to the block just
    // before the block renders).
    // Right after this step the host moves the cue list's fades (CueList::Apply):
    // a property that DMX or OSC changed this frame stops fading, and one with an
    // automation that is on is never faded.
    // The editors change values after this step, and the value pump sends
    // everything once the panel has run. So between DMX, OSC and the editors
    // the latest change wins, to within a frame: what arrived while one frame
    // ran is applied at the next one's start, DMX's before OSC's. An
    // automation that is on holds its property whatever the others set. Instances whose library stopped are
    // left alone. Allocates nothing once every source is made.
    void ApplyAtFrameStart(const std::vector<BlockInstance*>& instances, const FrameStart& frame = FrameStart());
    // The device is gone: the sources let go of what they made on it.
    void ForgetDevice(const std::vector<BlockInstance*>& instances);
    // Right after `rendered` drew into `output`: the image inputs that follow
    // it take their copy. Allocates nothing.
    void OfferOutput(const std::vector<BlockInstance*>& instances, const BlockInstance& rendered,
                     ID3D11DeviceContext* context, ID3D11Texture2D* output);

    // Starts a universe; instances that follow none yet follow it.
    bool StartUniverse(const DmxUniverseId& id, const std::vector<BlockInstance*>& instances);

private:
    std::uint64_t lastSerial_ = 0;
};
