// Everything Tavrin keeps for an instance beside the block's own properties:
// what drives it. The host makes one record with each instance and ends it
// with the instance, a reload hands it to the new build's instance, and a
// session saves and restores it. A new kind of input adds its settings here,
// its step to HostInputs::ApplyAtFrameStart and its fields to SavedInputs.
#pragma once

#include <cstdint>

#include "audio/AudioMapping.h"
#include "automation/InstanceAutomation.h"
#include "dmx/DmxInstanceSettings.h"
#include "sources/ImageInputs.h"

struct InstanceInputs {
    // Names the instance for as long as Tavrin runs, whatever its place:
    // what another instance's image input follows it by.
    std::uint64_t serial = 0;
    DmxInstanceSettings dmx;
    ImageInputs images;  // a source per image property
    InstanceAutomation automation;  // waves that sweep its numbers and colours
    InstanceAudio audio;            // numbers and colours driven by sound
};
