#include "transport/TransportCommands.h"

#include <cmath>

HostCommand TransportSettingsCommand(const TransportSettings& settings) {
    return Cmd::SetTransport{settings.fixedRate, settings.speed, settings.loopIn, settings.loopOut, settings.loop};
}

namespace {
// Past 1000 frames a second the transport takes 1000, as it clamps the speed.
bool FixedRateFits(double rate, std::string* reason) {
    if (std::isfinite(rate) && rate >= 0.0) return true;
    *reason = "a fixed step is 0 (the measured frame rate) or a number of frames a second";
    return false;
}
}  // namespace

bool SettingsOfCommand(const Cmd::SetTransport& a, TransportSettings* settings, std::string* reason) {
    for (double n : {a.fixedRate, a.speed, a.loopIn, a.loopOut})
        if (!std::isfinite(n)) {
            *reason = "the transport's settings are finite numbers";
            return false;
        }
    if (!FixedRateFits(a.fixedRate, reason)) return false;
    settings->fixedRate = a.fixedRate;
    settings->speed = a.speed;
    settings->loopIn = a.loopIn;
    settings->loopOut = a.loopOut;
    settings->loop = a.loop;
    return true;
}

bool ApplyTransportCommand(const HostCommand& command, Transport& transport, std::string* reason) {
    switch (command.kind()) {
        case CommandKind::Play: transport.Play(); return true;
        case CommandKind::Pause: transport.Pause(); return true;
        case CommandKind::Seek: {
            const double time = command.As<Cmd::Seek>().time;
            if (!std::isfinite(time)) {
                *reason = "a time to go to is a finite number of seconds";
                return false;
            }
            transport.Seek(time);
            return true;
        }
        case CommandKind::Step: {
            const double by = command.As<Cmd::Step>().by;
            if (by != 1.0 && by != -1.0) {
                *reason = "a step is +1 (forward) or -1 (back)";
                return false;
            }
            transport.Step(by > 0 ? +1 : -1);
            return true;
        }
        case CommandKind::SetFixedRate: {
            const double fps = command.As<Cmd::SetFixedRate>().fps;
            if (!FixedRateFits(fps, reason)) return false;
            TransportSettings settings = transport.Settings();
            settings.fixedRate = fps;
            transport.SetSettings(settings);
            return true;
        }
        case CommandKind::SetTransport: {
            TransportSettings settings;
            if (!SettingsOfCommand(command.As<Cmd::SetTransport>(), &settings, reason)) return false;
            transport.SetSettings(settings);
            return true;
        }
        default:
            *reason = std::string("\"") + CommandName(command.kind()) + "\" is not a transport command";
            return false;
    }
}
