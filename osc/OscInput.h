// OSC as an input of instances: the receiver, made when listening starts (so
// without --osc or the OSC window's Start no socket is ever opened), and at
// the start of a frame every message that arrived since the last one applied
// in arrival order: property values and layers to the instances, transport
// commands posted to the host's command road.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/CommandQueue.h"
#include "osc/OscPacket.h"
#include "osc/OscReceiver.h"

class BlockInstance;
class VornalExposedProperty;

class OscInput : private OscMessageSink {
public:
    OscInput() = default;
    OscInput(const OscInput&) = delete;
    OscInput& operator=(const OscInput&) = delete;
    ~OscInput() override;

    std::string error;  // why the last Start failed

    bool Start(int port);
    void Stop();
    bool Listening() const { return receiver_ && receiver_->Listening(); }
    int Port() const { return receiver_ ? receiver_->Port() : 0; }
    // Made on first use; null before.
    OscReceiver* Receiver() const { return receiver_; }
    // Hands a datagram in as if it had arrived (tests, the benchmark).
    void Deliver(const std::uint8_t* packet, std::size_t size);

    // Applies what arrived; `instances` in the order their windows number
    // them. Transport messages become commands posted to `commands` in
    // arrival order; without a queue they are dropped.
    void Apply(const std::vector<BlockInstance*>& instances, CommandQueue* commands);

    std::uint64_t applied = 0;
    OscDropList dropped;  // unknown addresses and values that do not fit, with why
    // The last /tavrin/command/… that was refused, and why ("" while none was).
    std::string commandRefusal;

    // A property OSC set counts as driven by OSC for this long after the last
    // message: a fader moved on a desk sends a stream, which a cue must not
    // fade against; a value sent once (to record it in a cue) is the
    // property's own half a second later.
    static constexpr double kDrivesForSeconds = 0.5;
    bool DroveRecently(const VornalExposedProperty& property) const;

private:
    void Take(const OscMessage& message) override;
    OscReceiver* receiver_ = nullptr;
    const std::vector<BlockInstance*>* instances_ = nullptr;
    CommandQueue* commands_ = nullptr;
    void Post(const HostCommand& command);
    // The commands posted by name, whose results are looked at on the next frames.
    struct Posted {
        CommandTicket ticket;
        std::string name;
    };
    std::vector<Posted> posted_;
    void NoteRefusals();
    // The properties OSC set last, newest at (written_ - 1) % kKeptWrites; no allocation.
    static constexpr int kKeptWrites = 32;
    struct Write {
        const VornalExposedProperty* property = nullptr;
        double at = 0.0;
    };
    Write writes_[kKeptWrites];
    std::uint64_t written_ = 0;
    void NoteWrite(const VornalExposedProperty& property);
};
