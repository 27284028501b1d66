/*
 * Turns a universe id into text and back. Parsing splits "sacn:7" at the first colon, checks the
 * protocol word, then the digits and their range, and writes to the caller's id only once
 * everything has passed. Leading zeros do not survive a round trip: "artnet:007" comes back as
 * "artnet:7".
 */
#include "dmx/DmxUniverseId.h"

#include <cstdlib>

const char* DmxProtocolName(DmxProtocol p) { return p == DmxProtocol::ArtNet ? "Art-Net" : "sACN"; }

bool ParseDmxUniverse(const std::string& text, DmxUniverseId* id) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    const std::string protocol = text.substr(0, colon), number = text.substr(colon + 1);
    DmxUniverseId parsed;
    if (protocol == "artnet") parsed.protocol = DmxProtocol::ArtNet;
    else if (protocol == "sacn") parsed.protocol = DmxProtocol::Sacn;
    else return false;
    // The digit test refuses the signs and spaces that strtol would accept, and five digits cap n
    // at 99999, well within a long.
    if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string::npos) return false;
    const long n = std::strtol(number.c_str(), nullptr, 10);
    // Art-Net port-addresses are 15 bits; sACN universes run from 1 to 63999.
    if (parsed.protocol == DmxProtocol::ArtNet ? n > 32767 : (n < 1 || n > 63999)) return false;
    parsed.universe = static_cast<std::uint16_t>(n);
    *id = parsed;
    return true;
}

std::string DmxUniverseName(const DmxUniverseId& id) {
    return std::string(DmxProtocolName(id.protocol)) + " universe " + std::to_string(id.universe);
}

std::string DmxUniverseText(const DmxUniverseId& id) {
    return std::string(id.protocol == DmxProtocol::ArtNet ? "artnet:" : "sacn:") + std::to_string(id.universe);
}
