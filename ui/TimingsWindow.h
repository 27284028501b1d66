// The "Timings" window: the frame's and every instance's figures, in a table
// the user can sort.
#pragma once

#include <vector>

class BlockInstance;
class FrameTimings;

class TimingsWindow {
public:
    void Draw(bool* open, FrameTimings& timings, const std::vector<BlockInstance*>& instances);

private:
    std::vector<int> order_;  // rows as sorted; kept, so no frame allocates
};
