#include "transport/TransportCommands.h"

#include <cmath>

HostCommand TransportSettingsCommand(const TransportSettings& settings) {
    HostCommand c = Commands::Plain(CommandKind::SetTransport);
    c.numbers[0] = settings.fixedRate;
    c.numbers[1] = settings.speed;
    c.numbers[2] = settings.loopIn;
    c.numbers[3] = settings.loopOut;
    c.flag = settings.loop;
    return c;
}

namespace {
// Past 1000 frames a second the transport takes 1000, as it clamps the speed.
bool FixedRateFits(double rate, std::string* reason) {
    if (std::isfinite(rate) && rate >= 0.0) return true;
    *reason = "a fixed step is 0 (the measured frame rate) or a number of frames a second";
    return false;
}
}  // namespace

bool SettingsOfCommand(const HostCommand& command, TransportSettings* settings, std::string* reason) {
    for (double n : command.numbers)
        if (!std::isfinite(n)) {
            *reason = "the transport's settings are finite numbers";
            return false;
        }
    if (!FixedRateFits(command.numbers[0], reason)) return false;
    settings->fixedRate = command.numbers[0];
    settings->speed = command.numbers[1];
    settings->loopIn = command.numbers[2];
    settings->loopOut = command.numbers[3];
    settings->loop = command.flag;
    return true;
}

bool ApplyTransportCommand(const HostCommand& command, Transport& transport, std::string* reason) {
    switch (command.kind) {
        case CommandKind::Play: transport.Play(); return true;
        case CommandKind::Pause: transport.Pause(); return true;
        case CommandKind::Seek:
            if (!std::isfinite(command.numbers[0])) {
                *reason = "a time to go to is a finite number of seconds";
                return false;
            }
            transport.Seek(command.numbers[0]);
            return true;
        case CommandKind::Step:
            if (command.numbers[0] != 1.0 && command.numbers[0] != -1.0) {
                *reason = "a step is +1 (forward) or -1 (back)";
                return false;
            }
            transport.Step(command.numbers[0] > 0 ? +1 : -1);
            return true;
        case CommandKind::SetFixedRate: {
            if (!FixedRateFits(command.numbers[0], reason)) return false;
            TransportSettings settings = transport.Settings();
            settings.fixedRate = command.numbers[0];
            transport.SetSettings(settings);
            return true;
        }
        case CommandKind::SetTransport: {
            TransportSettings settings;
            if (!SettingsOfCommand(command, &settings, reason)) return false;
            transport.SetSettings(settings);
            return true;
        }
        default:
            *reason = std::string("\"") + CommandName(command.kind) + "\" is not a transport command";
            return false;
    }
}
