// View > "DMX": how each instance follows DMX (control, start address,
// universe, and the channels each property takes), and what every universe
// receives (sources, packet rate, what was dropped, the 512 values).
#pragma once

#include <vector>

#include "dmx/DmxUniverseId.h"

class BlockInstance;
class CommandQueue;
class HostInputs;

class DmxWindow {
public:
    // Every change (an instance's patch, a universe started or stopped) is posted to `commands`.
    void Draw(bool* open, const std::vector<BlockInstance*>& instances, const HostInputs& inputs, CommandQueue& commands);

private:
    int newProtocol_ = 0;  // the Start line: 0 Art-Net, 1 sACN
    int newUniverse_ = 1;
};
