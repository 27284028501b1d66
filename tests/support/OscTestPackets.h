// OSC packets built byte by byte for tests: strings padded to 4, big-endian
// numbers, bundles of sized elements.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using OscBytes = std::vector<std::uint8_t>;

struct OscTestPacket {
    OscBytes b;
    OscTestPacket& Str(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        do b.push_back(0);
        while (b.size() % 4);
        return *this;
    }
    OscTestPacket& I32(std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (24 - 8 * k)));
        return *this;
    }
    OscTestPacket& F32(float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        return I32(v);
    }
    OscTestPacket& Raw(const OscBytes& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    // A bundle element: its size, then the element.
    OscTestPacket& Element(const OscTestPacket& p) { return I32(static_cast<std::uint32_t>(p.b.size())).Raw(p.b); }
};

// A bundle's head, time tag "immediately"; elements follow.
inline OscTestPacket OscBundle() { return OscTestPacket().Str("#bundle").I32(0).I32(1); }
