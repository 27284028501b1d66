// View > "OSC": the port to listen on with Start and Stop, what arrived, and
// the last few packets and messages dropped, each with why.
#pragma once

#include <functional>

class OscInput;

class OscWindow {
public:
    // `start` listens on a port (and says why not in the input's error).
    void Draw(bool* open, OscInput& osc, const std::function<bool(int)>& start);

private:
    int port_ = 9000;
};
