// View > "DMX": how each instance follows DMX (control, start address,
// universe, and the channels each property takes), and what every universe
// receives (sources, packet rate, what was dropped, the 512 values).
#pragma once

#include <functional>
#include <vector>

#include "dmx/DmxUniverseId.h"

class BlockInstance;
class HostInputs;

class DmxWindow {
public:
    // `startUniverse` starts the universe the Start line names.
    void Draw(bool* open, const std::vector<BlockInstance*>& instances, HostInputs& inputs,
              const std::function<bool(const DmxUniverseId&)>& startUniverse);

private:
    int newProtocol_ = 0;  // the Start line: 0 Art-Net, 1 sACN
    int newUniverse_ = 1;
};
