// View > "Outputs": the monitors Windows reports, and the output windows:
// what each shows (an instance, the tiles or the test card), on which
// monitor, how it fits, whether the host's output takes the monitor's size,
// and what happened to them (a monitor that went away). Every change is one
// command with the whole list.
#pragma once

#include <vector>

class BlockInstance;
class CommandQueue;
class OutputSet;

class OutputsWindow {
public:
    void Draw(bool* open, const OutputSet& outputs, const std::vector<BlockInstance*>& instances, CommandQueue& commands);
};
