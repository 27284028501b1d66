// A DMX universe, named by its protocol and number: "artnet:1", "sacn:7".
#pragma once

#include <cstdint>
#include <string>

#include "dmx/DmxUniverseMerge.h"

struct DmxUniverseId {
    DmxProtocol protocol = DmxProtocol::ArtNet;
    std::uint16_t universe = 0;
    bool operator==(const DmxUniverseId& o) const { return protocol == o.protocol && universe == o.universe; }
};

// "artnet:1", "sacn:7": what --dmx takes. False for anything else.
bool ParseDmxUniverse(const std::string& text, DmxUniverseId* id);
const char* DmxProtocolName(DmxProtocol protocol);  // "Art-Net", "sACN"
std::string DmxUniverseName(const DmxUniverseId& id);  // "Art-Net universe 1", "sACN universe 7"
std::string DmxUniverseText(const DmxUniverseId& id);  // "artnet:1", "sacn:7": what ParseDmxUniverse reads
