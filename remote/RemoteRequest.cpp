/*
 * Decides what an HTTP request or a socket message asks for, and carries nothing out. RouteRequest
 * checks the Host and the token, then splits and decodes the path and looks it up in
 * kRemoteRoutes, and last checks method, Origin, Content-Type and body; the first check that fails
 * sets the status and the reason. ParseSocketAction reads a WebSocket message into an action. Both
 * read JSON through ParseBody, so the same depth limit and the same rule for empty bodies hold for
 * each.
 */
#include "remote/RemoteRequest.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/JsonArguments.h"

namespace {
using json = nlohmann::json;

// `allow` is filled only for a 405, where it names the methods the path takes.
RemoteRoute Refuse(int status, std::string error, std::string allow = std::string()) {
    RemoteRoute r;
    r.kind = RemoteRouteKind::Refused;
    r.status = status;
    r.error = std::move(error);
    r.allow = std::move(allow);
    return r;
}

RemoteRoute Route(RemoteRouteKind kind) {
    RemoteRoute r;
    r.kind = kind;
    return r;
}

// ASCII letter case is ignored. The casts are needed because tolower is undefined for a negative
// char, which a byte of 0x80 or more can be.
bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Every byte compared whatever the first difference: how long an answer
// takes says nothing about how much of a guess was right.
bool SameSecret(const std::string& given, const std::string& token) {
    // The length counts as a difference of its own because the token's index wraps: against the
    // token "ab", the guess "abab" matches in every byte and fails only by this bit. The token
    // must not be empty, or the remainder divides by zero; RouteRequest compares only when there
    // is one.
    unsigned difference = given.size() == token.size() ? 0u : 1u;
    for (std::size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i]) ^ static_cast<unsigned char>(token[i % token.size()]);
    return difference == 0;
}

// Looks for the name only at the start of a parameter, so "xtoken=1" does not answer for "token".
// In "a=1&token=ab" the second round starts at 4 and gives "ab". The first match decides, and a
// broken escape in it reads as no value. A "+" stays a plus; only %-escapes are decoded.
std::string QueryValue(const std::string& query, const char* name) {
    const std::string key = std::string(name) + "=";
    std::size_t at = 0;
    while (at <= query.size()) {
        std::size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        if (query.compare(at, key.size(), key) == 0) {
            std::string value;
            if (PercentDecode(query.substr(at + key.size(), end - at - key.size()), &value)) return value;
            return std::string();
        }
        at = end + 1;
    }
    return std::string();
}

// Parameters after the ";" are ignored: "Application/JSON; charset=utf-8" passes.
bool IsJsonType(const std::string& contentType) {
    std::string media = contentType.substr(0, contentType.find(';'));
    while (!media.empty() && (media.back() == ' ' || media.back() == '\t')) media.pop_back();
    while (!media.empty() && (media.front() == ' ' || media.front() == '\t')) media.erase(0, 1);
    return SameText(media, "application/json");
}

// Whole numbers from 0 to 999999 only: "1e2", "+1" and "01" name nothing.
int InstanceNumber(const std::string& text) {
    // Six digits at most keep `n` well inside an int, and -1 can stand for "no number" because no
    // accepted text is negative. Cue numbers are read here too.
    if (text.empty() || text.size() > 6 || (text.size() > 1 && text[0] == '0')) return -1;
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

constexpr int kDeepestBody = 8;

// The body as a JSON object; an empty body is an empty object.
bool ParseBody(const std::string& body, json* out, std::string* why) {
    if (body.find_first_not_of(" \t\r\n") == std::string::npos) {
        *out = json::object();
        return true;
    }
    // The depth is taken from the text before the parser builds anything, so a deeply nested body
    // costs no tree.
    if (JsonNestingDepth(body) > kDeepestBody) {
        *why = "the body nests deeper than " + std::to_string(kDeepestBody) + " levels";
        return false;
    }
    try {
        *out = json::parse(body);
    } catch (const json::exception& e) {
        *why = std::string("the body is not JSON: ") + e.what();
        return false;
    }
    // Callers look members up by name straight away, which an array or a bare number would not
    // allow.
    if (!out->is_object()) {
        *why = "the body must be a JSON object";
        return false;
    }
    return true;
}

bool ValueText(const json& value, std::string* text, std::string* why) { return JsonValueText(value, "value", text, why); }

// Starts at 1 to skip the leading slash, which the caller has checked. The split comes before the
// decoding, so an escaped slash stays inside its segment: "a%2Fb" is one property id, "a/b", and
// not two segments. A closing slash adds an empty last segment, so "/api/v1/state/" does not match
// "/api/v1/state". `broken` is only ever set, never cleared.
std::vector<std::string> Segments(const std::string& path, bool* broken) {
    std::vector<std::string> parts;
    std::size_t at = 1;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        std::string part;
        if (!PercentDecode(path.substr(at, end - at), &part)) *broken = true;
        parts.push_back(std::move(part));
        at = end + 1;
    }
    return parts;
}
}  // namespace

// "%41" becomes "A". An escape cut short, one with a digit that is not hex, and "%00" are refused;
// without the last, a zero byte could end the text early wherever it is read as a C string. On
// false `out` holds what was decoded so far and is not to be used.
bool PercentDecode(const std::string& in, std::string* out) {
    out->clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out->push_back(in[i]);
            continue;
        }
        if (i + 2 >= in.size() || !std::isxdigit(static_cast<unsigned char>(in[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(in[i + 2])))
            return false;
        const int value = std::stoi(in.substr(i + 1, 2), nullptr, 16);
        if (value == 0) return false;
        out->push_back(static_cast<char>(value));
        i += 2;
    }
    return true;
}

bool ValueTextOfBody(const std::string& body, std::string* text, std::string* why) {
    json root;
    if (!ParseBody(body, &root, why)) return false;
    if (!root.contains("value")) {
        *why = "the body has no \"value\"";
        return false;
    }
    return ValueText(root["value"], text, why);
}

namespace {
// The token of an Authorization header's Bearer credentials, or "" when it names
// another scheme: the scheme is a token, read in any case (RFC 9110, 11.1).
std::string BearerToken(const std::string& authorization) {
    static const std::string scheme = "bearer";
    // The size test comes first: it makes sure there is a character after the scheme to look at.
    // That one must be a space, so "Bearerabc" is no token; several spaces are skipped, and
    // "Bearer " alone gives an empty text.
    if (authorization.size() <= scheme.size() || !SameText(authorization.substr(0, scheme.size()), scheme) ||
        authorization[scheme.size()] != ' ')
        return std::string();
    const std::size_t start = authorization.find_first_not_of(' ', scheme.size());
    return start == std::string::npos ? std::string() : authorization.substr(start);
}

// Whether `method` is one of the ", "-joined names in `allow`, exactly: "P" is not "PUT".
bool IsAllowedMethod(const std::string& method, const std::string& allow) {
    std::size_t at = 0;
    while (at < allow.size()) {
        std::size_t end = allow.find(", ", at);
        if (end == std::string::npos) end = allow.size();
        if (allow.compare(at, end - at, method) == 0 && end - at == method.size()) return true;
        at = end + 2;
    }
    return false;
}
}  // namespace

// Every path, one row each: its methods, what a GET and what another method
// asks for, and which segments name an instance, a property or a text.
const RemoteRouteRow kRemoteRoutes[] = {
    {"/", "GET", RemoteRouteKind::Page, RemoteRouteKind::Refused},
    {"/api/v1/state", "GET", RemoteRouteKind::State, RemoteRouteKind::Refused},
    {"/api/v1/ws", "GET", RemoteRouteKind::WebSocket, RemoteRouteKind::Refused},
    {"/api/v1/instances/*/properties/*", "GET, PUT", RemoteRouteKind::GetProperty, RemoteRouteKind::SetProperty, 3, 5},
    {"/api/v1/instances/*/layer", "PUT", RemoteRouteKind::Refused, RemoteRouteKind::SetLayer, 3},
    {"/api/v1/transport/play", "POST", RemoteRouteKind::Refused, RemoteRouteKind::Play},
    {"/api/v1/transport/pause", "POST", RemoteRouteKind::Refused, RemoteRouteKind::Pause},
    {"/api/v1/transport/seek", "POST", RemoteRouteKind::Refused, RemoteRouteKind::Seek},
    {"/api/v1/commands", "GET", RemoteRouteKind::Commands, RemoteRouteKind::Refused},
    {"/api/v1/commands/*", "POST", RemoteRouteKind::Refused, RemoteRouteKind::Command, -1, -1, 3},
    {"/api/v1/cues/go", "POST", RemoteRouteKind::Refused, RemoteRouteKind::CueGo},
    {"/api/v1/cues/back", "POST", RemoteRouteKind::Refused, RemoteRouteKind::CueBack},
    {"/api/v1/cues/*/go", "POST", RemoteRouteKind::Refused, RemoteRouteKind::FireCue, -1, -1, 3},
};
const std::size_t kRemoteRouteCount = sizeof kRemoteRoutes / sizeof kRemoteRoutes[0];

// Read from the table, so a new row needs no change here. Refused is left out because GET-only
// rows carry it as their `change`.
bool RemoteRouteChanges(RemoteRouteKind kind) {
    for (const RemoteRouteRow& row : kRemoteRoutes)
        if (row.change == kind && kind != RemoteRouteKind::Refused) return true;
    return false;
}

// The order of the checks decides which answer a client sees. Host and token come before the path,
// so without the token an unknown path gets 401 and not 404. The body is parsed last, when the
// method, the Origin and the Content-Type have passed. The instance, the property id and the cue
// are taken from the path by their form alone: whether they exist is for the caller to find out.
RemoteRoute RouteRequest(const RemoteRequest& request, const RemoteAccess& access) {
    if (request.hostCount > 1) return Refuse(400, "a request has one Host header, not more");
    if (access.loopback && !IsLoopbackHost(request.host, access.port))
        return Refuse(403, "this Tavrin answers only requests to localhost:" + std::to_string(access.port) +
                               " or 127.0.0.1:" + std::to_string(access.port));
    const std::size_t question = request.target.find('?');
    const std::string path = request.target.substr(0, question);
    const std::string query = question == std::string::npos ? std::string() : request.target.substr(question + 1);
    if (!access.token.empty()) {
        std::string given = BearerToken(request.authorization);
        // The query is asked only when the header gave no Bearer token. A wrong one in the header
        // is refused even if the query has the right one.
        if (given.empty()) given = QueryValue(query, "token");
        if (given.empty()) return Refuse(401, "a token is needed: Authorization: Bearer TOKEN, or ?token=TOKEN");
        if (!SameSecret(given, access.token)) return Refuse(401, "the token is not this Tavrin's");
    }
    if (path.empty() || path[0] != '/') return Refuse(400, "the request target must be a path");

    bool broken = false;
    const std::vector<std::string> s = Segments(path, &broken);
    if (broken) return Refuse(400, "the path has a broken %-escape");
    const std::string& method = request.method;
    const bool get = method == "GET";

    // The path's row: the first whose segments match ("*" any one).
    const auto matches = [&](const char* pattern) {
        if (std::strcmp(pattern, "/") == 0) return path == "/";
        std::size_t k = 0;
        // Walks the pattern and the request's segments side by side, `k` counting both. A request
        // that runs out first fails inside the loop, a longer one at the count after it. "*" takes
        // any one segment, even an empty one.
        for (const char* at = pattern + 1;; ++k) {
            const char* end = std::strchr(at, '/');
            const std::size_t length = end ? static_cast<std::size_t>(end - at) : std::strlen(at);
            if (k >= s.size()) return false;
            if (!(length == 1 && at[0] == '*') && s[k].compare(0, std::string::npos, at, length) != 0) return false;
            if (!end) break;
            at = end + 1;
        }
        return k + 1 == s.size();
    };
    const RemoteRouteRow* row = nullptr;
    for (const RemoteRouteRow& r : kRemoteRoutes)
        if (matches(r.path)) {
            row = &r;
            break;
        }
    if (!row) return Refuse(404, "no such path: the API is under /api/v1/ (GET /api/v1/state lists everything)");
    const std::string allow = row->allow;
    RemoteRoute route = Route(method == "GET" ? row->get : row->change);
    // The row has nothing for this method, as with a GET of /api/v1/transport/play. The row's
    // other kind stands in, so the checks on the segments still run; then the method check below
    // answers 405. A bad instance number is found earlier and gives 404 whatever the method.
    if (route.kind == RemoteRouteKind::Refused) route.kind = row->get != RemoteRouteKind::Refused ? row->get : row->change;
    if (row->instanceSegment >= 0) {
        route.instance = InstanceNumber(s[static_cast<std::size_t>(row->instanceSegment)]);
        if (route.instance < 0)
            return Refuse(404, "no instance is numbered \"" + s[static_cast<std::size_t>(row->instanceSegment)].substr(0, 32) + "\"");
    }
    if (row->propertySegment >= 0) route.property = s[static_cast<std::size_t>(row->propertySegment)];
    if (row->textSegment >= 0) route.text = s[static_cast<std::size_t>(row->textSegment)];
    // Instances count from 0 but cues from 1, so "0" is refused here along with "abc" and "01".
    // The cue goes on as text.
    if (route.kind == RemoteRouteKind::FireCue && InstanceNumber(route.text) < 1) return Refuse(404, "cues are numbered from 1");
    if (route.kind == RemoteRouteKind::WebSocket && get && !request.upgrade)
        return Refuse(426, "this path is a WebSocket: it takes an upgrade");

    // Every method but GET took the row's `change` kind above, DELETE as much as PUT. This is
    // where the ones the row does not list stop, before their body is read.
    if (!IsAllowedMethod(method, allow)) return Refuse(405, "this path takes " + allow, allow);
    const bool changing = !get;
    if (changing || route.kind == RemoteRouteKind::WebSocket) {
        // A page of any other site may send requests here; only Tavrin's own page may change anything.
        if (request.hasOrigin && !SameText(request.origin, "http://" + request.host))
            return Refuse(403, "requests from another site's page are refused");
    }
    if (!changing) return route;
    // Asked of every change, even one with an empty body such as play. An HTML form cannot send
    // this type, and a browser asks the server first before a script on another site may.
    if (!IsJsonType(request.contentType)) return Refuse(415, "a changing request says Content-Type: application/json");

    std::string why;
    switch (route.kind) {
        case RemoteRouteKind::SetProperty:
        case RemoteRouteKind::SetLayer:
            if (!ValueTextOfBody(request.body, &route.text, &why)) return Refuse(400, why);
            break;
        case RemoteRouteKind::Seek: {
            json root;
            if (!ParseBody(request.body, &root, &why)) return Refuse(400, why);
            const auto time = root.find("time");
            // The type is tested before the value is read: get<double>() throws on a text or an
            // object.
            if (time == root.end() || !time->is_number() || !std::isfinite(time->get<double>()) || time->get<double>() < 0.0)
                return Refuse(400, "a seek's body is {\"time\": seconds}, 0 or more");
            route.time = time->get<double>();
            break;
        }
        case RemoteRouteKind::Command: {
            // Parsed only to refuse a body that is not an object; the command gets the text as it
            // came, which may be blank.
            json root;
            if (!ParseBody(request.body, &root, &why)) return Refuse(400, why);
            route.body = request.body;
            break;
        }
        default: {
            // Play, pause and the cues take nothing from the body, but one that is not a JSON
            // object is still refused.
            json root;
            if (!ParseBody(request.body, &root, &why)) return Refuse(400, why);
            break;
        }
    }
    return route;
}

// On false `why` holds the reason, and `action` may be partly filled already, since the target is
// stored before the verb is known. Subscribe and unsubscribe without a target mean everything; a
// set must name one and bring a value.
bool ParseSocketAction(const std::string& message, RemoteAction* action, std::string* why) {
    json root;
    if (!ParseBody(message, &root, why)) return false;
    const auto name = root.find("action");
    if (name == root.end() || !name->is_string()) {
        *why = "a message names its \"action\": subscribe, unsubscribe or set";
        return false;
    }
    const std::string verb = name->get<std::string>();
    // One of the two is enough to ask for both. A subscribe that gives an instance and forgets the
    // property is refused, not widened to everything.
    const bool some = root.contains("instance") || root.contains("property");
    if (some) {
        const auto instance = root.find("instance");
        const auto property = root.find("property");
        // The parser marks whole numbers from 0 up as unsigned, so -1 and 1.0 fail here. The upper
        // limit is the one paths have, and is tested before the cast to int.
        if (instance == root.end() || !instance->is_number_unsigned() || instance->get<std::uint64_t>() > 999999 ||
            property == root.end() || !property->is_string()) {
            *why = "\"instance\" is a number from 0 and \"property\" a property's id";
            return false;
        }
        action->instance = static_cast<int>(instance->get<std::uint64_t>());
        action->property = property->get<std::string>();
    }
    if (verb == "subscribe") {
        action->kind = some ? RemoteAction::Kind::Subscribe : RemoteAction::Kind::SubscribeAll;
    } else if (verb == "unsubscribe") {
        action->kind = some ? RemoteAction::Kind::Unsubscribe : RemoteAction::Kind::UnsubscribeAll;
    } else if (verb == "set") {
        if (!some) {
            *why = "a set names its \"instance\" and \"property\"";
            return false;
        }
        action->kind = RemoteAction::Kind::Set;
        const auto value = root.find("value");
        if (value == root.end()) {
            *why = "a set has a \"value\"";
            return false;
        }
        if (!ValueText(*value, &action->text, why)) return false;
    } else {
        *why = "no action \"" + verb.substr(0, 32) + "\": subscribe, unsubscribe or set";
        return false;
    }
    return true;
}
