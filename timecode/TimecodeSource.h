// The seam every kind of timecode plugs into: a source starts handing what
// it receives to a mailbox, on a thread of its own, and stops. Art-Net and
// LTC are the kinds today; MIDI timecode would be one more.
#pragma once

#include <string>

class TimecodeMailbox;

class TimecodeSource {
public:
    virtual ~TimecodeSource() = default;
    // False with `error` when it cannot receive (a port held, no such device).
    virtual bool Start(TimecodeMailbox& mailbox, std::string* error) = 0;
    // Nothing is posted after Stop returns.
    virtual void Stop() = 0;
    // What the Transport window names it by ("Art-Net on UDP 6454", "LTC from …").
    virtual std::string Description() const = 0;
};
