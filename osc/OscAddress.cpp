/*
 * Sorts an OSC address into a target kind by matching fixed prefixes, then reading an instance
 * number. The fixed words are tried first, and what matches none of them must begin with digits.
 * Nothing is copied: `id` points into the caller's address, so a target is usable only as long as
 * those bytes are. A failed match returns kind Unknown with a constant text in `reason`.
 */
#include "osc/OscAddress.h"

#include <cstring>

namespace {
// Addresses come with a length and need not end in a zero, so the length is compared first and
// memcmp stays inside the text.
bool Is(const char* text, std::size_t length, const char* word) {
    return length == std::strlen(word) && std::memcmp(text, word, length) == 0;
}

OscTarget Unknown(const char* reason) {
    OscTarget t;
    t.reason = reason;
    return t;
}
}  // namespace

OscTarget ParseOscAddress(const char* address, std::size_t length) {
    static const char kRoot[] = "/tavrin/";
    // Leaves out the terminating zero that sizeof counts.
    constexpr std::size_t kRootLength = sizeof kRoot - 1;
    if (length < kRootLength || std::memcmp(address, kRoot, kRootLength) != 0)
        return Unknown("not a Tavrin address (/tavrin/...)");
    const char* rest = address + kRootLength;
    const std::size_t restLength = length - kRootLength;
    static const char kTransport[] = "transport/";
    constexpr std::size_t kTransportLength = sizeof kTransport - 1;
    // The length test comes first so that memcmp cannot read past a short address.
    if (restLength >= kTransportLength && std::memcmp(rest, kTransport, kTransportLength) == 0) {
        const char* verb = rest + kTransportLength;
        const std::size_t verbLength = restLength - kTransportLength;
        OscTarget t;
        if (Is(verb, verbLength, "play")) t.kind = OscTargetKind::Play;
        else if (Is(verb, verbLength, "pause")) t.kind = OscTargetKind::Pause;
        else if (Is(verb, verbLength, "time")) t.kind = OscTargetKind::Time;
        else if (Is(verb, verbLength, "rate")) t.kind = OscTargetKind::Rate;
        else return Unknown("no such transport command (play, pause, time, rate)");
        return t;
    }
    if (Is(rest, restLength, "tempo") || (restLength > 6 && std::memcmp(rest, "tempo/", 6) == 0)) {
        OscTarget t;
        // Length 5 can only be "tempo" itself here, because the other way into this block needs
        // more than 6 characters.
        if (restLength == 5) t.kind = OscTargetKind::Tempo;
        else if (Is(rest + 6, restLength - 6, "tap")) t.kind = OscTargetKind::TempoTap;
        else if (Is(rest + 6, restLength - 6, "follow")) t.kind = OscTargetKind::TempoFollow;
        else return Unknown("no such tempo command (/tavrin/tempo, /tavrin/tempo/tap, /tavrin/tempo/follow)");
        return t;
    }
    static const char kCommand[] = "command/";
    constexpr std::size_t kCommandLength = sizeof kCommand - 1;
    if (restLength >= kCommandLength && std::memcmp(rest, kCommand, kCommandLength) == 0) {
        OscTarget t;
        t.id = rest + kCommandLength;
        t.idLength = restLength - kCommandLength;
        // An empty name is refused here, so a Command target has at least one character in `id`.
        if (t.idLength == 0) return Unknown("no command after /tavrin/command/ (the remote control's GET /api/v1/commands lists them)");
        t.kind = OscTargetKind::Command;
        return t;
    }
    static const char kCue[] = "cue/";
    constexpr std::size_t kCueLength = sizeof kCue - 1;
    if (restLength >= kCueLength && std::memcmp(rest, kCue, kCueLength) == 0) {
        OscTarget t;
        t.id = rest + kCueLength;
        t.idLength = restLength - kCueLength;
        if (t.idLength == 0) return Unknown("no cue after /tavrin/cue/ (go, back, a number or a name)");
        // Whole words are compared: "/tavrin/cue/go" is CueGo, while "/tavrin/cue/gone" is a Cue
        // named "gone".
        t.kind = Is(t.id, t.idLength, "go") ? OscTargetKind::CueGo : Is(t.id, t.idLength, "back") ? OscTargetKind::CueBack
                                                                                                 : OscTargetKind::Cue;
        return t;
    }
    std::size_t digits = 0;
    long long number = 0;
    while (digits < restLength && rest[digits] >= '0' && rest[digits] <= '9') {
        // Nine digits give at most 999999999, which fits the int below. A tenth is refused
        // whatever its value, leading zeros included.
        if (digits == 9) return Unknown("no instance has that number");
        number = number * 10 + (rest[digits] - '0');
        ++digits;
    }
    if (digits == 0) return Unknown("no instance number after /tavrin/");
    // Refuses "/tavrin/12", "/tavrin/12x" and "/tavrin/12/" alike: a slash and at least one
    // character must follow the number.
    if (digits == restLength || rest[digits] != '/' || digits + 1 == restLength)
        return Unknown("no property id after the instance number");
    OscTarget t;
    t.kind = OscTargetKind::Instance;
    t.instance = static_cast<int>(number);
    // Everything after that slash is the id, further slashes included: "/tavrin/2/light/size"
    // gives instance 2 and the 10 characters "light/size".
    t.id = rest + digits + 1;
    t.idLength = restLength - digits - 1;
    return t;
}

std::string OscPropertyAddress(int instance, const std::string& propertyId) {
    return "/tavrin/" + std::to_string(instance) + "/" + propertyId;
}
