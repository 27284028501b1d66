/*
 * Runs the remote control for its host: reads a listen address, starts and stops the server, and
 * builds the link to the control page. Start settles the token before the server sees it, so an
 * address other than loopback never starts without one. While the server runs, AfterFrame hands it
 * a fresh copy of the state through the exchange.
 */
#include "remote/RemoteControl.h"

#include <random>

std::string MakeRemoteToken() {
    std::random_device random;
    static const char* const kHex = "0123456789abcdef";
    std::string token;
    // Each of the 8 draws gives its low 16 bits as four hex digits: 32 digits, 128 bits.
    for (int i = 0; i < 8; ++i) {
        const unsigned value = random();
        for (int k = 0; k < 4; ++k) token += kHex[(value >> (k * 4)) & 15];
    }
    return token;
}

namespace {
bool ParsePort(const std::string& text, int* port) {
    if (text.empty() || text.size() > 5) return false;
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 65535) return false;
    *port = n;
    return true;
}
}  // namespace

// `address` and `port` count only when this returns true: the address may be written before the
// port turns out wrong. "[::1]:8080" gives "::1" and 8080; "8080" alone takes the default address.
bool ParseListenAddress(const std::string& text, std::string* address, int* port) {
    if (text.empty()) return false;
    if (text[0] == '[') {
        const std::size_t close = text.find("]:");
        if (close == std::string::npos || close < 2) return false;
        *address = text.substr(1, close - 1);
        return ParsePort(text.substr(close + 2), port);
    }
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        *address = RemoteControl::kDefaultAddress;
        return ParsePort(text, port);
    }
    if (colon == 0 || text.find(':') != colon) return false;  // an IPv6 address goes in brackets
    *address = text.substr(0, colon);
    return ParsePort(text.substr(colon + 1), port);
}

bool IsLoopbackAddress(const std::string& address) { return address == "::1" || address.compare(0, 4, "127.") == 0; }

bool RemoteControl::Start(const std::string& address, int port, const std::string& token) {
    token_ = token;
    if (token_.empty() && !IsLoopbackAddress(address)) token_ = MakeRemoteToken();
    if (!server_.Start(address, port, token_, &error)) return false;
    address_ = address;
    error.clear();
    maker_.Forget();
    return true;
}

void RemoteControl::Stop() { server_.Stop(); }

std::string RemoteControl::PageLink() const {
    if (!Running()) return std::string();
    std::string host = address_;
    if (host == "0.0.0.0" || host == "::") host = "127.0.0.1";  // every address: this machine's own is one
    else if (host.find(':') != std::string::npos) host = "[" + host + "]";
    std::string link = "http://" + host + ":" + std::to_string(Port()) + "/";
    if (!token_.empty()) link += "?token=" + token_;
    return link;
}

void RemoteControl::AfterFrame(const RemoteSource& source, std::uint64_t frame) {
    if (!Running()) return;
    // Filled first, published after, so a half-written copy is not handed over.
    maker_.Fill(source, frame, &exchange_.Back());
    exchange_.Publish();
}
