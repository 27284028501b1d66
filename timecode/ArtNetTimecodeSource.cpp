/*
 * Passes Art-Net timecode to a mailbox through a reader hooked into the DMX input's shared
 * receiver. Start registers Read with the mailbox's address as context, and Stop clears that
 * registration, so the mailbox must stay alive until then.
 */
#include "timecode/ArtNetTimecodeSource.h"

#include "dmx/DmxInput.h"
#include "dmx/DmxReceiver.h"
#include "timecode/ArtTimecode.h"
#include "timecode/TimecodeMailbox.h"

void ArtNetTimecodeSource::Read(void* context, const std::uint8_t* packet, std::size_t size) {
    auto* mailbox = static_cast<TimecodeMailbox*>(context);
    ArtTimecode timecode;
    const char* reason = nullptr;
    switch (ReadArtTimecode(packet, size, &timecode, &reason)) {
        case ArtTimecodeVerdict::Timecode: {
            TimecodeReading reading;
            reading.label = timecode.label;
            reading.rate = timecode.rate;
            // Sent as the frame begins, so its arrival is the frame's start to within the network's delay.
            reading.at = SteadySeconds();
            mailbox->Post(reading);
            break;
        }
        // A malformed packet posts no reading; the mailbox gets only the reason.
        case ArtTimecodeVerdict::Dropped: mailbox->Drop(reason); break;
        case ArtTimecodeVerdict::OtherPacket: break;  // a poll, a sync, ...: not ours
    }
}

bool ArtNetTimecodeSource::Start(TimecodeMailbox& mailbox, std::string* error) {
    std::string failure;
    if (!dmx_.SharedReceiver().SetArtNetReader(&ArtNetTimecodeSource::Read, &mailbox, &failure)) {
        *error = failure;
        // started_ stays false here, so a later Stop leaves the receiver alone.
        return false;
    }
    started_ = true;
    return true;
}

void ArtNetTimecodeSource::Stop() {
    // The destructor calls Stop again, and a source that never started must not clear a reader it
    // did not set.
    if (!started_) return;
    started_ = false;
    std::string ignored;
    dmx_.SharedReceiver().SetArtNetReader(nullptr, nullptr, &ignored);
}

std::string ArtNetTimecodeSource::Description() const { return "Art-Net on UDP 6454"; }
