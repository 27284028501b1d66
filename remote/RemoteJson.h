// The remote control's JSON: the whole state, one property, the pushes, and
// the value a request's body gives, as the text a command carries. Values are
// texts as sessions write them, each float as the shortest text that reads
// back as the same float, a list's value by its entry's name.
#pragma once

#include <string>

#include "remote/RemoteState.h"

// The state at connect and for GET /api/v1/state.
std::string StateJson(const RemoteState& state);
// {"type": "state", ...}: what a WebSocket gets first and whenever the shape changes.
std::string StatePushJson(const RemoteState& state);
// One property of instance `instance` with its value (GET and PUT answers).
std::string PropertyJson(const RemoteState& state, int instance, int property);
// {"type": "value", "instance": n, "property": id, "value": "…"}
void AppendValuePush(const RemoteState& state, int instance, int property, std::string* out);
// A property's value as text: what "value" holds.
std::string RemoteValueText(const RemoteState& state, const RemotePropertyShape& property);
// {"time": s, "playing": true, ...}: the transport as the state gives it.
void AppendTransportJson(const RemoteTransport& transport, std::string* out);
// {"error": "…"}
std::string ErrorJson(const std::string& reason);
// `text` as a JSON string, quoted.
void AppendJsonString(const std::string& text, std::string* out);
// The property types by the names blocks give them ("float", "colour", "enum").
const char* RemoteTypeName(std::int32_t type);
