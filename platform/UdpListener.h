// UDP sockets on one port and the thread that listens on them: it waits on
// every socket at most kWaitMs at a time (so Stop never waits longer), takes
// every datagram that is waiting when it wakes, and hands each to the
// receiver's handler on its own thread. One buffer, sized when the listener
// is made, holds the datagram being handed; nothing is allocated per datagram.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct UdpDatagram {
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    // The datagram was larger than the buffer and arrived cut: its bytes are not handed.
    bool tooLarge = false;
    // The sender: its IPv4 address then its port, both in network byte order.
    std::uint8_t from[6] = {};
    // What the receiver tagged the socket it came in on with.
    int tag = 0;
};

class UdpListener {
public:
    static constexpr unsigned kWaitMs = 100;
    static constexpr int kMaxSockets = 16;
    // Datagrams taken from one socket before the others get their turn.
    static constexpr int kMostAtOnce = 256;

    explicit UdpListener(std::size_t bufferBytes);
    UdpListener(const UdpListener&) = delete;
    UdpListener& operator=(const UdpListener&) = delete;
    ~UdpListener();  // stops first

    // False when the network cannot be used here (Winsock did not start).
    bool NetworkReady();

    // Binds a socket to `address` (host byte order; 0 for every address) and
    // `port`. With `shared`, other programs may bind the port too (the reuse
    // option). Returns the socket's index, or -1 with the system's error code.
    int Open(std::uint32_t address, std::uint16_t port, bool shared, int tag, int* errorCode);
    // Joins a multicast group (host byte order) on one of the machine's
    // addresses (0: the system's choice). A failed join is not an error: the
    // socket still hears unicast.
    void JoinGroup(int socketIndex, std::uint32_t group, std::uint32_t interfaceAddress);
    int SocketCount() const { return count_; }

    // Starts the thread. `afterWait`, when given, runs on it after every wait
    // (to keep rates and counters), whether or not anything arrived.
    void Start(std::function<void(const UdpDatagram&)> onDatagram, std::function<void()> afterWait = nullptr);
    bool Running() const { return thread_.joinable(); }
    // True from Stop until the thread has ended: `afterWait` then runs its last time.
    bool Stopping() const { return stopping_; }
    // Stops the thread and closes every socket.
    void Stop();
    // The CPU time the listening threads have used, this one and those
    // before it (a benchmark's figure), measured by the thread about once a second.
    double ThreadCpuSeconds() const;

    // Whether an error code from Open says another program holds the port.
    static bool AddressInUse(int errorCode);
    // The IPv4 addresses of the machine's interfaces (host byte order).
    static int LocalAddresses(std::uint32_t* out, int most);

private:
    void Run();

    std::vector<std::uint8_t> buffer_;
    std::function<void(const UdpDatagram&)> onDatagram_;
    std::function<void()> afterWait_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    bool winsock_ = false;
    std::uintptr_t sockets_[kMaxSockets] = {};
    int tags_[kMaxSockets] = {};
    int count_ = 0;
    std::atomic<double> currentCpu_{0.0};
    std::atomic<double> endedCpu_{0.0};
    std::uint64_t lastCpuMs_ = 0;
};
