// Timecode as a source of the block clock: the source chase is set to,
// receiving on its own thread, and at each frame the chase's step from the
// newest reading. Changed only through Set (a command); nothing here waits.
#pragma once

#include <memory>
#include <string>

#include "timecode/TimecodeMailbox.h"
#include "timecode/TimecodeSettings.h"
#include "timecode/TimecodeSource.h"

class DmxInput;

class TimecodeInput {
public:
    explicit TimecodeInput(DmxInput& dmx) : dmx_(dmx) {}
    TimecodeInput(const TimecodeInput&) = delete;
    TimecodeInput& operator=(const TimecodeInput&) = delete;
    ~TimecodeInput();  // the source's thread stops first

    // Starts the source the settings name (the one before stopped first; the
    // same source keeps running). False with `error` when the settings do not
    // fit or the source cannot start: then the settings before stay.
    bool Set(const TimecodeSettings& settings, std::string* error);
    void Off();
    const TimecodeSettings& Settings() const { return settings_; }
    bool Chasing() const { return source_ != nullptr; }

    // The frame's clock step while chasing: `clock` is where the host's clock stands.
    ClockStep Frame(double clock);

    // What the last frame saw, for the Transport window.
    const TimecodeLatest& Latest() const { return latest_; }
    const TimecodeChase& Chase() const { return chase_; }
    std::string SourceDescription() const { return source_ ? source_->Description() : std::string(); }
    // Where the source posts (a test hands readings in here).
    TimecodeMailbox& Mailbox() { return mailbox_; }

private:
    std::unique_ptr<TimecodeSource> MakeSource(const std::string& text);

    DmxInput& dmx_;
    TimecodeSettings settings_;
    std::unique_ptr<TimecodeSource> source_;
    TimecodeMailbox mailbox_;
    TimecodeChase chase_;
    TimecodeLatest latest_;
};
