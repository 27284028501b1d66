/*
 * Turns transport settings into a command, and carries each transport command out on a Transport
 * through the overload for its type. Arguments are checked before anything is changed, and a
 * refusal leaves its reason in the string. Finite speeds and high rates are let through here,
 * because Transport::SetSettings brings them into range. Play and Pause take no arguments and
 * cannot be refused.
 */
#include "transport/TransportCommands.h"

#include <cmath>

// The braces fill the command by position: loop comes last here, though TransportSettings declares
// it before loopIn and loopOut.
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
    // Both checks come before the first write, so a refused command leaves the caller's settings
    // as they were.
    if (!FixedRateFits(a.fixedRate, reason)) return false;
    settings->fixedRate = a.fixedRate;
    settings->speed = a.speed;
    settings->loopIn = a.loopIn;
    settings->loopOut = a.loopOut;
    settings->loop = a.loop;
    return true;
}

bool ApplyTransportCommand(const Cmd::Play&, Transport& transport, std::string*) {
    transport.Play();
    return true;
}

bool ApplyTransportCommand(const Cmd::Pause&, Transport& transport, std::string*) {
    transport.Pause();
    return true;
}

bool ApplyTransportCommand(const Cmd::Seek& a, Transport& transport, std::string* reason) {
    if (!std::isfinite(a.time)) {
        *reason = "a time to go to is a finite number of seconds";
        return false;
    }
    transport.Seek(a.time);
    return true;
}

bool ApplyTransportCommand(const Cmd::Step& a, Transport& transport, std::string* reason) {
    // Compared exactly, so 0.5, 2 and NaN are all refused.
    if (a.by != 1.0 && a.by != -1.0) {
        *reason = "a step is +1 (forward) or -1 (back)";
        return false;
    }
    transport.Step(a.by > 0 ? +1 : -1);
    return true;
}

bool ApplyTransportCommand(const Cmd::SetFixedRate& a, Transport& transport, std::string* reason) {
    if (!FixedRateFits(a.fps, reason)) return false;
    // Starts from the present settings, so that speed and loop survive; SetTransport below
    // replaces them all.
    TransportSettings settings = transport.Settings();
    settings.fixedRate = a.fps;
    transport.SetSettings(settings);
    return true;
}

bool ApplyTransportCommand(const Cmd::SetTransport& a, Transport& transport, std::string* reason) {
    TransportSettings settings;
    if (!SettingsOfCommand(a, &settings, reason)) return false;
    transport.SetSettings(settings);
    return true;
}
