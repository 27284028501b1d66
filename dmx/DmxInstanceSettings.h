// How one instance follows DMX: the DMX window's settings for it.
#pragma once

#include <cstdint>

#include "dmx/DmxUniverseId.h"

struct DmxInstanceSettings {
    bool control = false;       // "DMX control"
    int startAddress = 1;       // 1 to 512
    // The universe it follows, by protocol and number; none until one is
    // chosen or the first universe starts. A universe that stops keeps its
    // followers: they wait for it to run again.
    bool hasUniverse = false;
    DmxUniverseId universe;
    std::uint64_t frameNumber = 0;  // the last frame taken; 0 takes the newest again
};
