// View > "OSC": the port to listen on with Start and Stop, what arrived, and
// the last few packets and messages dropped, each with why.
#pragma once

class CommandQueue;
class OscInput;

class OscWindow {
public:
    // Start and Stop are posted to `commands`; why a start failed is the input's error.
    void Draw(bool* open, const OscInput& osc, CommandQueue& commands);

private:
    int port_ = 9000;
};
