// Who may ask the remote control: the Host, Origin and token rules.
#include <cctype>
#include <cstring>

#include "remote/RemoteRequest.h"

namespace {
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
}  // namespace

bool IsLoopbackHost(const std::string& hostHeader, int port) {
    const std::string host = Lower(hostHeader);
    std::string name = host, portText;
    if (!host.empty() && host[0] == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string::npos) return false;
        name = host.substr(0, close + 1);
        if (close + 1 < host.size()) {
            if (host[close + 1] != ':') return false;
            portText = host.substr(close + 2);
        }
    } else if (const std::size_t colon = host.find(':'); colon != std::string::npos) {
        name = host.substr(0, colon);
        portText = host.substr(colon + 1);
    }
    // A name a rebinding page could point here is never taken: only these.
    if (name != "localhost" && name != "127.0.0.1" && name != "[::1]") return false;
    if (portText.empty()) return port == 80;
    if (portText.size() > 5) return false;
    for (const char c : portText)
        if (c < '0' || c > '9') return false;
    return std::stoi(portText) == port;
}
