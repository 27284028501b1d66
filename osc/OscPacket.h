// OSC packets as they arrive in a UDP datagram: a message, or a bundle of
// messages and bundles, read without copying or allocating. Every size,
// string end, padding byte and type tag is checked against the packet; a
// malformed packet delivers nothing and says why. Bundles are taken in
// order and at once, whatever their time tags (a live host acts on arrival).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t kMaxOscArguments = 32;
constexpr int kMaxOscBundleDepth = 8;

struct OscArgument {
    char tag = 0;         // i f s S b T F N I t h d c r m
    double number = 0.0;  // i f h d c r m t (as numbers); T 1, F 0
    const char* text = nullptr;  // s S: the string, NUL-terminated inside the packet; b: the blob's bytes
    std::size_t length = 0;      // s S b: bytes (without the NUL)
};

struct OscMessage {
    const char* address = nullptr;  // NUL-terminated inside the packet, starts with '/'
    std::size_t addressLength = 0;
    std::size_t count = 0;
    OscArgument arguments[kMaxOscArguments];
};

class OscMessageSink {
public:
    virtual ~OscMessageSink() = default;
    virtual void Take(const OscMessage& message) = 0;
};

// Checks a whole packet without delivering anything; false with a reason (a
// static text) when it is malformed.
bool CheckOscPacket(const std::uint8_t* data, std::size_t size, const char** reason);
// Checks the whole packet first, then hands its messages to `sink` in packet
// order: either every message of a packet is delivered or none. False with a
// reason (a static text) when the packet is malformed.
bool ReadOscPacket(const std::uint8_t* data, std::size_t size, OscMessageSink& sink, const char** reason);
