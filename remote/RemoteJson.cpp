/*
 * Writes the remote control's JSON by hand, appending to one string. AppendState lists instances,
 * transport and cues, and calls AppendProperty for each property; StateJson and StatePushJson only
 * differ in what they put before it. Names and layout come from the state's shape, values from the
 * flat arrays beside it, so a property's `at` is meaningful only together with the state that
 * holds its shape. RemoteValueText makes the value text for full answers and for single value
 * pushes, which keeps the two alike.
 */
#include "remote/RemoteJson.h"

#include <cstdio>
#include <cstdlib>

#include "properties/PropertyText.h"
#include "properties/ExposedProperty.h"

namespace {
// The fewest digits that read back as the same double ("0.9", not "0.90000000000000002").
void AppendNumber(double value, std::string* out) {
    char text[40] = "0";
    // Precision grows until the text reads back equal: 0.125 stops at three digits, after "0.1"
    // and "0.12" failed. For a finite number 17 digits are enough, so the loop's end is no loss. A
    // round number may come out with an exponent: 60 gives "6e+01", which is still a JSON number.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    *out += text;
}

// "value" is a JSON string even for numbers, or null for a property with no value form. What
// follows depends on the form: floats add their count, and min and max as bare numbers when they
// have a range; a list adds its entries, so a client can offer the names it may send back.
void AppendProperty(const RemoteState& state, const RemotePropertyShape& p, std::string* out) {
    *out += "{\"id\":";
    AppendJsonString(p.id, out);
    *out += ",\"name\":";
    AppendJsonString(p.name, out);
    *out += ",\"type\":\"";
    *out += RemoteTypeName(p.type);
    *out += "\",\"value\":";
    if (p.form == RemoteValueForm::None) *out += "null";
    else AppendJsonString(RemoteValueText(state, p), out);
    if (p.form == RemoteValueForm::Floats) {
        *out += ",\"count\":" + std::to_string(p.count);
        if (p.ranged) {
            *out += ",\"min\":" + ShortestFloatText(p.min) + ",\"max\":" + ShortestFloatText(p.max);
        }
    }
    if (p.form == RemoteValueForm::List) {
        *out += ",\"entries\":[";
        for (std::size_t k = 0; k < p.entries.size(); ++k) {
            if (k) *out += ',';
            AppendJsonString(p.entries[k], out);
        }
        *out += ']';
    }
    *out += p.readOnly ? ",\"readOnly\":true}" : ",\"readOnly\":false}";
}

// Writes the members without the outer braces, so that a caller can put its own first member, such
// as "type", before them. The output size is one for the whole state and is repeated in every
// instance. Instances are numbered from 0, as in request paths, but cues from 1: a `lastCue` of 0
// is written as 1, and a negative one as null.
void AppendState(const RemoteState& state, std::string* out) {
    const RemoteShape& shape = *state.shape;
    *out += "\"frame\":" + std::to_string(state.frame) + ",\"instances\":[";
    for (std::size_t i = 0; i < shape.instances.size(); ++i) {
        const RemoteInstanceShape& instance = shape.instances[i];
        if (i) *out += ',';
        *out += "{\"number\":" + std::to_string(i) + ",\"file\":";
        AppendJsonString(instance.file, out);
        *out += ",\"layer\":";
        // A missing or negative layer index, or one past the instance's layers, is written as null
        // instead of being used to read the list.
        const int layer = i < state.layers.size() ? state.layers[i] : -1;
        if (layer >= 0 && static_cast<std::size_t>(layer) < instance.layers.size())
            AppendJsonString(instance.layers[static_cast<std::size_t>(layer)], out);
        else
            *out += "null";
        *out += ",\"layers\":[";
        for (std::size_t k = 0; k < instance.layers.size(); ++k) {
            if (k) *out += ',';
            AppendJsonString(instance.layers[k], out);
        }
        *out += "],\"output\":{\"width\":" + std::to_string(state.outputWidth) +
                ",\"height\":" + std::to_string(state.outputHeight) + "},\"properties\":[";
        for (std::size_t k = 0; k < instance.properties.size(); ++k) {
            if (k) *out += ',';
            AppendProperty(state, instance.properties[k], out);
        }
        *out += "]}";
    }
    *out += "],\"transport\":";
    AppendTransportJson(state.transport, out);
    *out += ",\"cues\":{\"list\":[";
    for (std::size_t k = 0; k < shape.cues.size(); ++k) {
        if (k) *out += ',';
        *out += "{\"number\":" + std::to_string(k + 1) + ",\"name\":";
        AppendJsonString(shape.cues[k], out);
        *out += '}';
    }
    *out += "],\"last\":";
    *out += state.lastCue >= 0 ? std::to_string(state.lastCue + 1) : std::string("null");
    *out += '}';
}
}  // namespace

const char* RemoteTypeName(std::int32_t type) {
    // No default case: a number that matches no enumerator falls out of the switch to "unknown".
    switch (static_cast<ExposedPropertyType>(type)) {
        case ExposedPropertyType::Float: return "float";
        case ExposedPropertyType::Colour: return "colour";
        case ExposedPropertyType::Int: return "int";
        case ExposedPropertyType::String: return "string";
        case ExposedPropertyType::Image: return "image";
        case ExposedPropertyType::Resource: return "resource";
        case ExposedPropertyType::Enum: return "enum";
        case ExposedPropertyType::PosQuat: return "posquat";
        case ExposedPropertyType::CameraParams: return "cameraparams";
        case ExposedPropertyType::PosRotScale: return "posrotscale";
        case ExposedPropertyType::PosQuatScale: return "posquatscale";
        case ExposedPropertyType::Matrix4x4: return "matrix4x4";
    }
    return "unknown";
}

void AppendJsonString(const std::string& text, std::string* out) {
    static const char* const kHex = "0123456789abcdef";
    *out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            *out += '\\';
            *out += c;
        } else if (u < 0x20) {
            *out += "\\u00";
            *out += kHex[u >> 4];
            *out += kHex[u & 15];
        } else {
            *out += c;  // UTF-8 passes as it is; a block's text that is not UTF-8 the reader sees as it came
        }
    }
    *out += '"';
}

// `at` is the property's first slot in the array its form selects: floats, ints or texts. A float
// property with `at` 10 and `count` 3 reads floats[10] to floats[12] and joins them as "1, 0.5,
// 0.25". A form without a value gives an empty text, which AppendProperty replaces by null.
std::string RemoteValueText(const RemoteState& state, const RemotePropertyShape& p) {
    std::string text;
    switch (p.form) {
        case RemoteValueForm::Floats:
            for (int k = 0; k < p.count; ++k) {
                if (k) text += ", ";
                text += ShortestFloatText(state.floats[p.at + static_cast<std::size_t>(k)]);
            }
            break;
        case RemoteValueForm::Int: text = std::to_string(state.ints[p.at]); break;
        case RemoteValueForm::List: {
            // The stored index may lie outside the entries; then the number itself is the text, so
            // index 7 in a list of three gives "7".
            const std::int32_t index = state.ints[p.at];
            if (index >= 0 && static_cast<std::size_t>(index) < p.entries.size()) text = p.entries[static_cast<std::size_t>(index)];
            else text = std::to_string(index);
            break;
        }
        case RemoteValueForm::Text: text = state.texts[p.at]; break;
        case RemoteValueForm::None: break;
    }
    return text;
}

void AppendTransportJson(const RemoteTransport& t, std::string* out) {
    *out += "{\"time\":";
    AppendNumber(t.time, out);
    *out += t.playing ? ",\"playing\":true" : ",\"playing\":false";
    *out += ",\"speed\":";
    AppendNumber(t.speed, out);
    *out += ",\"fixedRate\":";
    AppendNumber(t.fixedRate, out);
    *out += t.loop ? ",\"loop\":true" : ",\"loop\":false";
    *out += ",\"loopIn\":";
    AppendNumber(t.loopIn, out);
    *out += ",\"loopOut\":";
    AppendNumber(t.loopOut, out);
    *out += t.chasing ? ",\"chasing\":true}" : ",\"chasing\":false}";
}

std::string StateJson(const RemoteState& state) {
    std::string out = "{";
    AppendState(state, &out);
    out += '}';
    return out;
}

std::string StatePushJson(const RemoteState& state) {
    std::string out = "{\"type\":\"state\",";
    AppendState(state, &out);
    out += '}';
    return out;
}

// `instance` and `property` are indexes into the state's shape and are not checked here: the
// caller must have found them in this same state.
std::string PropertyJson(const RemoteState& state, int instance, int property) {
    const RemotePropertyShape& p =
        state.shape->instances[static_cast<std::size_t>(instance)].properties[static_cast<std::size_t>(property)];
    std::string out = "{\"instance\":" + std::to_string(instance) + ",\"property\":";
    AppendProperty(state, p, &out);
    out += '}';
    return out;
}

// The indexes must fit this state's shape, as in PropertyJson. The message names the property by
// its id, not its index, and leaves out name, type, range and entries, which a client has from the
// full state. It is appended, so `out` must be empty when a message is to stand alone.
void AppendValuePush(const RemoteState& state, int instance, int property, std::string* out) {
    const RemotePropertyShape& p =
        state.shape->instances[static_cast<std::size_t>(instance)].properties[static_cast<std::size_t>(property)];
    *out += "{\"type\":\"value\",\"instance\":" + std::to_string(instance) + ",\"property\":";
    AppendJsonString(p.id, out);
    *out += ",\"value\":";
    AppendJsonString(RemoteValueText(state, p), out);
    *out += '}';
}

std::string ErrorJson(const std::string& reason) {
    std::string out = "{\"error\":";
    AppendJsonString(reason, &out);
    out += '}';
    return out;
}
