// Every input that drives instances, and the one step that applies them at
// the start of a frame, before any instance renders.
#pragma once

#include <vector>

#include "dmx/DmxInput.h"
#include "inputs/InstanceInputs.h"

class BlockInstance;

class HostInputs {
public:
    DmxInput dmx;

    // A new instance's record, with what each input gives new instances.
    InstanceInputs* MakeRecord() const;

    // Writes what the inputs say into each instance's property objects, in
    // this order, so a later input wins where two drive one property:
    //   1. DMX: the newest frame of the universe the instance follows.
    // The editors change values after this step, and the value pump sends
    // everything once the panel has run. Instances whose library stopped are
    // left alone. Allocates nothing.
    void ApplyAtFrameStart(const std::vector<BlockInstance*>& instances);

    // Starts a universe; instances that follow none yet follow it.
    bool StartUniverse(const DmxUniverseId& id, const std::vector<BlockInstance*>& instances);
};
