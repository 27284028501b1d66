// Remote control over HTTP and WebSocket as the host owns it: the server,
// made when it starts (so without --http or the Remote window's Start no
// socket is ever opened), and once a frame the copy of the state it answers
// from. Every change a client asks for is a command on the host's road.
#pragma once

#include <cstdint>
#include <string>

#include "commands/CommandQueue.h"
#include "remote/RemoteServer.h"
#include "remote/RemoteState.h"

// Where to listen: "8080", "0.0.0.0:8080", "[::1]:8080". False when it is none.
bool ParseListenAddress(const std::string& text, std::string* address, int* port);
// Whether an IP address text is this machine's loopback (127.x.x.x, ::1).
bool IsLoopbackAddress(const std::string& address);
// A new token: 128 bits from the system's generator, as hex.
std::string MakeRemoteToken();

class RemoteControl {
public:
    static constexpr const char* kDefaultAddress = "127.0.0.1";
    static constexpr int kDefaultPort = 8080;

    explicit RemoteControl(CommandQueue& commands) : server_(commands, exchange_) {}

    // On any address but loopback a token is needed: `token`, or one made now
    // when it is empty. False with `error` when the port cannot be listened on.
    bool Start(const std::string& address, int port, const std::string& token);
    void Stop();
    bool Running() const { return server_.Running(); }
    std::string error;  // why the last Start failed

    const std::string& Address() const { return address_; }
    int Port() const { return server_.Port(); }
    const std::string& Token() const { return token_; }
    // The control page's address, with the token when there is one.
    std::string PageLink() const;

    // Once a frame, after the windows drew: the state copied and handed to the server.
    void AfterFrame(const RemoteSource& source, std::uint64_t frame);
    RemoteServerFigures Figures() const { return server_.Figures(); }

private:
    RemoteStateMaker maker_;
    RemoteStateExchange exchange_;
    RemoteServer server_;
    std::string address_;
    std::string token_;
};
