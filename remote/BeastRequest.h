// A request as Beast's parser read it, as the parts the decision reads:
// the one conversion, for the server and the fuzz target alike.
#pragma once

#include <string>

#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "remote/RemoteRequest.h"

inline RemoteRequest RequestOf(const boost::beast::http::request<boost::beast::http::string_body>& m) {
    namespace http = boost::beast::http;
    RemoteRequest r;
    r.method = std::string(m.method_string());
    r.target = std::string(m.target());
    r.host = std::string(m[http::field::host]);
    r.hostCount = static_cast<int>(m.count(http::field::host));
    r.hasOrigin = m.find(http::field::origin) != m.end();
    r.origin = std::string(m[http::field::origin]);
    r.contentType = std::string(m[http::field::content_type]);
    r.authorization = std::string(m[http::field::authorization]);
    r.upgrade = boost::beast::websocket::is_upgrade(m);
    r.body = m.body();
    return r;
}
