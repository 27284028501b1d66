// The remote control's HTTP and WebSocket server: Boost.Beast on Boost.Asio,
// on a thread of its own. Requests become commands posted to the host's
// queue; answers and pushes come from the newest state the frame published,
// which the server looks for every kStatePollMs: the frame only publishes,
// and nothing it does waits on the network or calls into the system.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "commands/CommandQueue.h"
#include "remote/RemoteState.h"

struct RemoteServerFigures {
    std::uint64_t requests = 0;  // HTTP requests answered
    std::uint64_t refused = 0;   // of them, answered with an error
    std::uint64_t pushes = 0;    // WebSocket messages sent
    std::uint64_t dropped = 0;   // WebSocket clients dropped for falling behind
    int connections = 0;         // open now, WebSockets with them
    int sockets = 0;             // WebSockets open now
    double cpuSeconds = 0.0;     // the server thread's, since it started
};

class RemoteServer {
public:
    static constexpr std::size_t kHeaderLimit = 16 * 1024;  // the request line and headers
    static constexpr std::size_t kBodyLimit = 64 * 1024;    // a body, and a WebSocket message
    static constexpr int kMostConnections = 32;
    // A full server lets the newest caller in by dropping a connection that is
    // still sending a request (the oldest, an unauthenticated one first), also
    // when the caller's address has its most; WebSockets are never dropped so,
    // so they may hold only part of the connections.
    static constexpr int kMostRequestsFromOneAddress = 16;
    static constexpr int kMostSockets = 24;
    static constexpr int kMostSocketsFromOneAddress = 12;
    static constexpr int kHeaderSeconds = 10;  // a request line and headers arrive in this, whole
    static constexpr int kIdleSeconds = 30;
    static constexpr int kFrameWaitMs = 2000;               // then 503: no frame runs
    static constexpr std::size_t kMostUnsentBytes = 4 * 1024 * 1024;  // a WebSocket client further behind is dropped
    static constexpr int kStatePollMs = 2;

    RemoteServer(CommandQueue& commands, RemoteStateExchange& states);
    ~RemoteServer();
    RemoteServer(const RemoteServer&) = delete;
    RemoteServer& operator=(const RemoteServer&) = delete;

    // Listens on `address` (an IPv4 or IPv6 address) and `port` (0: one
    // Windows picks); false with why. A token, when not empty, must come with
    // every request.
    bool Start(const std::string& address, int port, const std::string& token, std::string* error);
    void Stop();
    bool Running() const { return impl_ != nullptr; }
    int Port() const;
    RemoteServerFigures Figures() const;

    struct Impl;

private:
    CommandQueue& commands_;
    RemoteStateExchange& states_;
    std::unique_ptr<Impl> impl_;
};
