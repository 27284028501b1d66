/*
 * Reads a JSON file, finds the object that holds the values and passes it to the session's own
 * reader. Every failure returns false with a message that names the path.
 */
#include "checker/ValuesFile.h"

#include <nlohmann/json.hpp>

#include "app/Session.h"
#include "platform/Utf8Files.h"

bool ReadValuesFile(const std::string& path, SavedInstance* out, std::string* error) {
    using json = nlohmann::json;
    std::string text;
    if (!ReadWholeFile(path, &text, 64ull << 20)) {
        *error = "cannot read " + path;
        return false;
    }
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        *error = path + " is not JSON";
        return false;
    }
    const json* instance = &root;
    if (root.is_object() && root.contains("blocks")) {
        const json& blocks = root["blocks"];
        // The order matters: each test makes the next lookup valid, because indexing a const json
        // needs an element that exists.
        if (!blocks.is_array() || blocks.empty() || !blocks[0].is_object() || !blocks[0].contains("instances") ||
            !blocks[0]["instances"].is_array() || blocks[0]["instances"].empty()) {
            *error = path + " is a session without an instance";
            return false;
        }
        instance = &blocks[0]["instances"][0];
    }
    if (!instance->is_object() || !instance->contains("values")) {
        *error = path + " holds no \"values\" object";
        return false;
    }
    // Read exactly as a session's instance is.
    if (!SavedInstanceFromJson(*instance, out, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}
