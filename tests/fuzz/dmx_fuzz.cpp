// Art-Net and sACN packets as a UDP datagram brings them, and universe names.
#include <cstdlib>
#include <string>

#include "dmx/DmxPackets.h"
#include "dmx/DmxUniverseId.h"
#include "tests/fuzz/FuzzTouch.h"

namespace {
void Check(DmxPacketVerdict verdict, const DmxPacketFrame& frame, const std::uint8_t* data, std::size_t size) {
    if (verdict != DmxPacketVerdict::Frame) return;
    if (frame.slots < 1 || frame.slots > kDmxSlots || frame.data < data ||
        frame.slots > static_cast<std::size_t>(data + size - frame.data))
        std::abort();
    TouchBytes(frame.data, frame.slots);
    if (frame.sourceName) TouchBytes(frame.sourceName, 64);  // the field is 64 bytes, NUL or not
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DmxPacketFrame frame;
    Check(ReadArtDmx(data, size, &frame), frame, data, size);
    DmxPacketFrame sacn;
    Check(ReadSacnData(data, size, &sacn), sacn, data, size);
    DmxUniverseId id;
    if (ParseDmxUniverse(std::string(reinterpret_cast<const char*>(data), size > 64 ? 64 : size), &id)) {
        DmxUniverseId back;
        if (!ParseDmxUniverse(DmxUniverseText(id), &back)) std::abort();  // what it writes, it reads
    }
    return 0;
}
