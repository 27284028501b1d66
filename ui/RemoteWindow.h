// View > "Remote": where the remote control listens, Start and Stop, the
// control page's link (with its token) to copy or open, and what was asked.
#pragma once

#include <functional>
#include <string>

class RemoteControl;

class RemoteWindow {
public:
    using Start = std::function<bool(const std::string& address, int port, const std::string& token)>;
    void Draw(bool* open, RemoteControl& remote, const Start& start);

private:
    char address_[64] = "127.0.0.1";
    int port_ = 8080;
    char token_[260] = {};
};
