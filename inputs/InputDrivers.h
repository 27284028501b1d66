// The inputs that drive instances' values every frame, one row each, in the
// order they write at frame start: a later row wins where two drive one
// property, so it is also the one named as the property's driver. The frame
// step, "what drives this property", the values the block gets before it
// renders and what a reload finds again all read this one table; a new
// driver is a folder of its own and a row here.
#pragma once

#include <cstddef>
#include <vector>

#include "inputs/PropertyDrivers.h"

class BlockInstance;
class HostInputs;
class VornalExposedProperty;
struct AudioFeatures;
struct FrameStart;
struct InstanceInputs;

// A call for each property, made from any callable without allocating.
struct EachProperty {
    void* context;
    void (*call)(void* context, VornalExposedProperty& property);
    void operator()(VornalExposedProperty& property) const { call(context, property); }
};
template <typename Each>
EachProperty EachPropertyOf(Each& each) {
    return {&each, [](void* context, VornalExposedProperty& p) { (*static_cast<Each*>(context))(p); }};
}

// What every driver's frame step shares: the frame, and its sound analysed
// once (null when nothing plays).
struct DriverFrame {
    const FrameStart& start;
    const AudioFeatures* sound;
};

struct InputDriver {
    PropertyDriver kind;
    const char* name;  // as the editors say it: "(driven by DMX)"
    // It holds the property whatever an editor does (a wave, the sound): the
    // row shows the value and takes no drags. Others only set it when a
    // frame or a message comes, and a person may set it between.
    bool holdsValue;
    // Writes this frame's values into the instances it drives (never into an
    // instance whose library stopped). Allocates nothing once set up.
    void (*apply)(HostInputs& inputs, const std::vector<BlockInstance*>& instances, const DriverFrame& frame);
    // Whether it drives `property` of `instance` now.
    bool (*drives)(const HostInputs& inputs, const BlockInstance& instance, const VornalExposedProperty& property);
    // Each property of `instance` its last step wrote and holds, which the
    // block gets before it renders; null for a driver that holds none.
    void (*eachHeld)(const HostInputs& inputs, const BlockInstance& instance, EachProperty each);
    // The instance's properties were made again (a reload): what the driver
    // found by id is found again. Null when it keeps nothing found.
    void (*unresolve)(InstanceInputs& inputs);
};

// The table, in its order.
struct InputDriverList {
    const InputDriver* first;
    std::size_t count;
    const InputDriver* begin() const { return first; }
    const InputDriver* end() const { return first + count; }
};
InputDriverList InputDrivers();
const InputDriver* InputDriverOf(PropertyDriver kind);
// Every driver's held properties of `instance`, in the table's order.
void ForEachHeldProperty(const HostInputs& inputs, const BlockInstance& instance, EachProperty each);
// A reload gave the instance new property objects.
void UnresolveInputs(InstanceInputs& inputs);
