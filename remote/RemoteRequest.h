// What a request to the remote control asks for, decided from its method,
// target, headers and body alone: who may ask (the token, the Host and
// Origin rules), which path it names, and what its body says. No socket and
// no state: the server reads the request, and this says what to do with it.
#pragma once

#include <string>

// The parts of a request the decision reads.
struct RemoteRequest {
    std::string method;  // "GET", "PUT", "POST", ...
    std::string target;  // the path and query as sent
    std::string host;
    int hostCount = 1;  // how many Host headers came: HTTP/1.1 takes exactly one
    std::string origin;
    std::string contentType;
    std::string authorization;
    bool hasOrigin = false;
    bool upgrade = false;  // asks to become a WebSocket
    std::string body;
};

// Who may ask: a loopback address answers only requests whose Host names a
// loopback name and the port; a token, when there is one, must come with
// every request (a Bearer header, or ?token= for the page and the WebSocket).
struct RemoteAccess {
    bool loopback = true;
    int port = 0;
    std::string token;
};

enum class RemoteRouteKind {
    Refused,      // answered with `status` and `error`
    Page,         // the control page
    State,        // the whole state
    GetProperty,  // instance, property
    SetProperty,  // instance, property, text
    SetLayer,     // instance, text
    Play,
    Pause,
    Seek,         // time
    CueGo,
    CueBack,
    FireCue,      // text: the cue's number
    Commands,     // the list of every command and its arguments
    Command,      // text: the command's name; body: its arguments
    WebSocket,
};

struct RemoteRoute {
    RemoteRouteKind kind = RemoteRouteKind::Refused;
    int status = 200;
    std::string error;
    std::string allow;  // the methods a path takes, for a 405
    int instance = -1;
    std::string property;
    std::string text;
    std::string body;
    double time = 0.0;
};

// A path the remote control answers, as one row: "*" is any one segment.
struct RemoteRouteRow {
    const char* path;
    const char* allow;       // the methods it takes, ", "-joined
    RemoteRouteKind get;     // what a GET asks for (Refused: none)
    RemoteRouteKind change;  // what its other method asks for (Refused: none)
    int instanceSegment = -1;  // the segment holding an instance's number (from 0 after the first "/")
    int propertySegment = -1;  // … a property's id
    int textSegment = -1;      // … the route's text (a cue's number, a command's name)
};
extern const RemoteRouteRow kRemoteRoutes[];
extern const std::size_t kRemoteRouteCount;
// Whether the route changes the host: a command is posted and its result answered.
bool RemoteRouteChanges(RemoteRouteKind kind);

RemoteRoute RouteRequest(const RemoteRequest& request, const RemoteAccess& access);

// A body's "value" as the text a command carries: a text as it is, a number,
// or numbers joined by ", ". False with why not.
bool ValueTextOfBody(const std::string& body, std::string* text, std::string* why);

// Whether a Host header names this machine's loopback by a loopback name and `port`.
bool IsLoopbackHost(const std::string& host, int port);
// "%41" → "A"; false for a broken escape or a NUL.
bool PercentDecode(const std::string& in, std::string* out);

// A message a WebSocket client sends.
struct RemoteAction {
    enum class Kind { Subscribe, SubscribeAll, Unsubscribe, UnsubscribeAll, Set };
    Kind kind = Kind::SubscribeAll;
    int instance = -1;
    std::string property;
    std::string text;  // Set: the value as a command carries it
};
// {"action": "subscribe", "instance": n, "property": id}, {"action": "subscribe"}
// for everything, the same with "unsubscribe", and {"action": "set", "instance":
// n, "property": id, "value": …}. False with why.
bool ParseSocketAction(const std::string& message, RemoteAction* action, std::string* why);
