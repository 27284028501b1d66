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
};
