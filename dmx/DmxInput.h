// Live DMX as an input of instances: the receiver, made when the first
// universe starts (so without --dmx or the DMX window's Start no socket is
// ever opened), and at the start of a frame each instance's properties set
// from the newest frame of the universe it follows.
#pragma once

#include <cstdint>
#include <string>

#include "dmx/DmxInstanceSettings.h"
#include "dmx/DmxPackets.h"

class BlockInstance;
class DmxReceiver;

class DmxInput {
public:
    DmxInput() = default;
    DmxInput(const DmxInput&) = delete;
    DmxInput& operator=(const DmxInput&) = delete;
    ~DmxInput();  // the receiver's thread stops before anything it could touch goes

    bool controlDefault = false;  // what a new instance starts with: on when --dmx was given
    std::string error;            // the last universe that could not start, and why

    // Starts a universe; false, with `error`, when its port cannot be bound.
    bool Start(const DmxUniverseId& id);
    void Stop(const DmxUniverseId& id);
    // Null until the first universe starts, or another reader of the Art-Net
    // port (timecode) asks for the receiver.
    DmxReceiver* Receiver() const { return receiver_; }
    DmxReceiver& SharedReceiver();
    bool Running(const DmxUniverseId& id) const;

    // A new instance's settings: control as controlDefault says, following
    // the first universe that runs.
    DmxInstanceSettings NewSettings() const;
    // The properties take the universe's newest frame when a new one came;
    // the value pump sends them this frame as if typed.
    void Apply(BlockInstance& instance, DmxInstanceSettings& settings);

private:
    DmxReceiver* receiver_ = nullptr;
    std::uint8_t channels_[kDmxSlots] = {};
};
