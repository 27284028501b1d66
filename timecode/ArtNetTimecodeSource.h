// Art-Net timecode, read by the same receiver and port (UDP 6454) as Art-Net
// DMX: DMX and timecode arrive together, and the port is bound shared, so a
// desk program or OLA's daemon on this machine can hold it too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "timecode/TimecodeSource.h"

class DmxInput;

class ArtNetTimecodeSource : public TimecodeSource {
public:
    explicit ArtNetTimecodeSource(DmxInput& dmx) : dmx_(dmx) {}
    ~ArtNetTimecodeSource() override { Stop(); }
    bool Start(TimecodeMailbox& mailbox, std::string* error) override;
    void Stop() override;
    std::string Description() const override;
    // One packet as the receiving thread hands it (a test calls it too).
    static void Read(void* mailbox, const std::uint8_t* packet, std::size_t size);

private:
    DmxInput& dmx_;
    bool started_ = false;
};
