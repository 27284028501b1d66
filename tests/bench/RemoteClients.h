// Clients of the remote control on real sockets, for the benchmark and the
// soak: a keep-alive PUT client, a WebSocket client subscribed to everything
// that counts the value pushes, and one that subscribes and reads nothing.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "tests/bench/BenchClock.h"

inline SOCKET Connect(int port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    return s;
}

inline bool SendAll(SOCKET s, const std::string& data) {
    std::size_t at = 0;
    while (at < data.size()) {
        const int n = send(s, data.data() + at, static_cast<int>(data.size() - at), 0);
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

// One keep-alive client: PUTs at `perSecond`, each answered before the next, to
// properties p0, p1, … of instance `client` (modulo `instances`), or always to `id` when one is given.
inline void PutClient(int port, int client, double perSecond, std::atomic<bool>* stop, std::atomic<long long>* done,
               std::atomic<long long>* failed, int instances = 16, int properties = 64, std::string id = std::string()) {
    SOCKET s = Connect(port);
    if (s == INVALID_SOCKET) {
        ++*failed;
        return;
    }
    char reply[4096];
    const double start = WallSeconds();
    for (long long n = 0; !*stop; ++n) {
        const double due = start + static_cast<double>(n) / perSecond;
        while (WallSeconds() < due && !*stop) Sleep(1);
        const std::string body = "{\"value\": " + std::to_string((n % 1000) / 1000.0) + "}";
        const std::string request = "PUT /api/v1/instances/" + std::to_string(client % instances) + "/properties/" +
                                    (id.empty() ? "p" + std::to_string(n % properties) : id) + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                    std::to_string(port) + "\r\nContent-Type: application/json\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body;
        if (!SendAll(s, request)) break;
        // The answer: its headers, then Content-Length bytes.
        std::string got;
        std::size_t want = std::string::npos;
        while (want == std::string::npos || got.size() < want) {
            const int r = recv(s, reply, sizeof reply, 0);
            if (r <= 0) {
                ++*failed;
                closesocket(s);
                return;
            }
            got.append(reply, static_cast<std::size_t>(r));
            const std::size_t end = got.find("\r\n\r\n");
            if (want == std::string::npos && end != std::string::npos) {
                const std::size_t length = got.find("Content-Length: ");
                want = end + 4 + (length != std::string::npos ? std::strtoul(got.c_str() + length + 16, nullptr, 10) : 0);
            }
        }
        if (got.compare(0, 12, "HTTP/1.1 200") == 0) ++*done;
        else ++*failed;
    }
    closesocket(s);
}

// A WebSocket client subscribed to everything, counting the value pushes.
inline void SocketClient(int port, std::atomic<bool>* stop, std::atomic<long long>* values, std::atomic<bool>* ready) {
    SOCKET s = Connect(port);
    if (s == INVALID_SOCKET) return;
    const std::string hello = "GET /api/v1/ws HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                              "Sec-WebSocket-Version: 13\r\n\r\n";
    SendAll(s, hello);
    std::string in;
    char buffer[65536];
    while (in.find("\r\n\r\n") == std::string::npos) {
        const int r = recv(s, buffer, sizeof buffer, 0);
        if (r <= 0) return;
        in.append(buffer, static_cast<std::size_t>(r));
    }
    in.erase(0, in.find("\r\n\r\n") + 4);
    // {"action":"subscribe"}, masked as a client's frames are (the mask zero).
    const std::string subscribe = "{\"action\":\"subscribe\"}";
    std::string frame = {'\x81', static_cast<char>(0x80 | subscribe.size()), 0, 0, 0, 0};
    SendAll(s, frame + subscribe);
    *ready = true;
    DWORD timeout = 200;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    while (!*stop) {
        // Whole frames off the front: unmasked text frames from the server.
        while (in.size() >= 2) {
            std::size_t length = static_cast<unsigned char>(in[1]) & 0x7F, header = 2;
            if (length == 126) {
                if (in.size() < 4) break;
                length = static_cast<std::size_t>(static_cast<unsigned char>(in[2]) << 8 | static_cast<unsigned char>(in[3]));
                header = 4;
            } else if (length == 127) {
                if (in.size() < 10) break;
                length = 0;
                for (int k = 2; k < 10; ++k) length = length << 8 | static_cast<unsigned char>(in[static_cast<std::size_t>(k)]);
                header = 10;
            }
            if (in.size() < header + length) break;
            if (in.compare(header, 15, "{\"type\":\"value\"") == 0) ++*values;
            in.erase(0, header + length);
        }
        const int r = recv(s, buffer, sizeof buffer, 0);
        if (r == 0) break;
        if (r > 0) in.append(buffer, static_cast<std::size_t>(r));
    }
    closesocket(s);
}

// A WebSocket client that subscribes to everything and then reads nothing.
inline SOCKET StalledClient(int port) {
    SOCKET s = Connect(port);
    if (s == INVALID_SOCKET) return s;
    // As small a receive window as the system gives: the server's unsent bytes grow sooner.
    int small = 4096;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&small), sizeof small);
    SendAll(s, "GET /api/v1/ws HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                   "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                   "Sec-WebSocket-Version: 13\r\n\r\n");
    const std::string subscribe = "{\"action\":\"subscribe\"}";
    const std::string frame = {'\x81', static_cast<char>(0x80 | subscribe.size()), 0, 0, 0, 0};
    SendAll(s, frame + subscribe);
    return s;
}


// A client that sends a request line and a header, then a byte every few
// seconds and never the blank line: it would hold its connection for ever.
inline SOCKET TricklingClient(int port) {
    SOCKET s = Connect(port);
    if (s == INVALID_SOCKET) return s;
    SendAll(s, "GET /api/v1/state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Slow: ");
    return s;
}

// One request on a connection of its own: the answer's status (200, 503 …), or
// 0 when none came within `seconds`.
inline int RequestStatus(int port, const std::string& target, const std::string& headers, double seconds) {
    SOCKET s = Connect(port);
    if (s == INVALID_SOCKET) return 0;
    DWORD timeout = 200;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    SendAll(s, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + headers +
                   "Connection: close\r\n\r\n");
    std::string got;
    char buffer[4096];
    const double until = WallSeconds() + seconds;
    while (got.size() < 12 && WallSeconds() < until) {
        const int r = recv(s, buffer, sizeof buffer, 0);
        if (r == 0) break;
        if (r > 0) got.append(buffer, static_cast<std::size_t>(r));
    }
    closesocket(s);
    return got.size() >= 12 && got.compare(0, 9, "HTTP/1.1 ") == 0 ? std::atoi(got.c_str() + 9) : 0;
}
