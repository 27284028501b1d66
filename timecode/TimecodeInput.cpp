/*
 * Owns the one running source and joins it to the chase through the mailbox: the source posts, and
 * Frame hands the newest reading to the chase. Set and Off keep the three in step, so a source
 * always starts with an empty mailbox and a restarted chase.
 */
#include "timecode/TimecodeInput.h"

#include "timecode/ArtNetTimecodeSource.h"
#include "timecode/LtcSource.h"

// Members are destroyed in reverse order, the mailbox before the source, so the source has to be
// stopped here, while the mailbox it posts to still exists.
TimecodeInput::~TimecodeInput() { Off(); }

std::unique_ptr<TimecodeSource> TimecodeInput::MakeSource(const std::string& text) {
    TimecodeSourceKind kind;
    std::string device, ignored;
    if (!ReadTimecodeSource(text, &kind, &device, &ignored)) return nullptr;
    switch (kind) {
        case TimecodeSourceKind::ArtNet: return std::unique_ptr<TimecodeSource>(new ArtNetTimecodeSource(dmx_));
        case TimecodeSourceKind::Ltc: return std::unique_ptr<TimecodeSource>(new LtcSource(device));
        default: return nullptr;
    }
}

bool TimecodeInput::Set(const TimecodeSettings& wanted, std::string* error) {
    std::string detail;
    if (TimecodeSettingsProblem(wanted, &detail)) {
        *error = detail;
        return false;
    }
    if (wanted.source != settings_.source || (!source_ && !wanted.source.empty())) {
        // Copied first, because Off clears the source name that a fallback needs.
        const TimecodeSettings before = settings_;
        Off();
        if (!wanted.source.empty()) {
            std::unique_ptr<TimecodeSource> source = MakeSource(wanted.source);
            std::string failure;
            if (!source || !source->Start(mailbox_, &failure)) {
                *error = "Tavrin cannot chase " + (source ? source->Description() : wanted.source) + ": " + failure;
                // The source before goes on as it was, if it can.
                std::unique_ptr<TimecodeSource> old = before.source.empty() ? nullptr : MakeSource(before.source);
                std::string ignored;
                if (old && old->Start(mailbox_, &ignored)) {
                    source_ = std::move(old);
                    settings_ = before;
                }
                return false;
            }
            source_ = std::move(source);
        }
    }
    // Also reached when the source is unchanged: a new offset or freewheel then takes effect
    // without stopping the source or restarting the chase.
    settings_ = wanted;
    chase_.SetSettings(wanted.chase);
    return true;
}

void TimecodeInput::Off() {
    if (source_) source_->Stop();
    source_.reset();
    // Only after the source has stopped, or a last reading could land in the emptied mailbox. The
    // chase restarts with it because reading numbers begin again at 1.
    mailbox_.Clear();
    chase_.Restart();
    latest_ = TimecodeLatest();
    settings_.source.clear();
}

ClockStep TimecodeInput::Frame(double clock) {
    // Kept as one copy, so the window shows the very reading this step used.
    latest_ = mailbox_.Latest();
    return chase_.Frame(clock, SteadySeconds(), latest_);
}
