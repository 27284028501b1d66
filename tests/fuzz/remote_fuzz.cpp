// Bytes as a TCP connection brings them to the remote control: read by
// Beast's request parser with the server's limits, then decided as the
// server decides them (on a loopback address and behind a token), and the
// body read as a WebSocket message too.
#include <cstdint>
#include <string>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "remote/BeastRequest.h"

namespace http = boost::beast::http;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    http::request_parser<http::string_body> parser;
    parser.header_limit(16 * 1024);
    parser.body_limit(64 * 1024);
    parser.eager(true);
    boost::beast::error_code ec;
    parser.put(boost::asio::buffer(data, size), ec);
    if (ec || !parser.is_done()) return 0;
    const RemoteRequest r = RequestOf(parser.get());
    RemoteAccess loopback;
    loopback.port = 8080;
    RouteRequest(r, loopback);
    RemoteAccess tokened;
    tokened.loopback = false;
    tokened.port = 8080;
    tokened.token = "secret-token-1";
    RouteRequest(r, tokened);
    RemoteAction action;
    std::string why;
    ParseSocketAction(r.body, &action, &why);
    return 0;
}
