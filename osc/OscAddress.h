// What an OSC address names in Tavrin:
//   /tavrin/<instance number>/<property id>   a property (the id may hold '/')
//   /tavrin/<instance number>/layer           the instance's layer
//   /tavrin/transport/play, /pause, /time, /rate
//   /tavrin/cue/go, /back, /<number>, /<name>    (go, back and numbers win over a cue so named)
//   /tavrin/tempo <bpm>, /tavrin/tempo/tap, /tavrin/tempo/follow <0 or 1>
//   /tavrin/command/<name> <arguments as a JSON text>   any command of the table
// Instance numbers are those the instance windows' titles show.
#pragma once

#include <cstddef>
#include <string>

enum class OscTargetKind { Unknown, Instance, Play, Pause, Time, Rate, CueGo, CueBack, Cue, Tempo, TempoTap, TempoFollow,
                           Command };

struct OscTarget {
    OscTargetKind kind = OscTargetKind::Unknown;
    int instance = -1;
    // Instance: the part after the number; Cue: the number or name; Command: its name; inside the address
    const char* id = nullptr;
    std::size_t idLength = 0;
    const char* reason = nullptr;  // Unknown: why
};

OscTarget ParseOscAddress(const char* address, std::size_t length);

// The address a property of instance `instance` answers to.
std::string OscPropertyAddress(int instance, const std::string& propertyId);
