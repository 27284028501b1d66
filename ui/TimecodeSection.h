// The Transport window's "Timecode" section: which timecode the clock
// chases (off, Art-Net, LTC from a capture device), the offset, freewheel and
// expected rate, and in large figures the time received, its rate and
// whether chase is locked, freewheeling or lost.
#pragma once

#include <string>
#include <vector>

class CommandQueue;
class TimecodeInput;

class TimecodeSection {
public:
    void Draw(const TimecodeInput& timecode, CommandQueue& commands);

private:
    // The capture devices, listed when the chase list first opens, and again after "List Devices Again".
    std::vector<std::string> devices_;
    std::string listError_;
    bool listed_ = false;
    char offset_[16] = "00:00:00:00";
    bool editingOffset_ = false;
    std::string offsetProblem_;
};
