// View > "Remote": where the remote control listens, Start and Stop, the
// control page's link (with its token) to copy or open, and what was asked.
#pragma once

#include <string>

class CommandQueue;
class RemoteControl;

class RemoteWindow {
public:
    // Start and Stop are posted to `commands`; why a start failed is the control's error.
    void Draw(bool* open, const RemoteControl& remote, CommandQueue& commands);

private:
    char address_[64] = "127.0.0.1";
    int port_ = 8080;
    char token_[260] = {};
};
