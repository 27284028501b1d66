/*
 * Converts render settings to and from JSON text. Reading starts from the defaults of
 * RenderSettings, replaces the members that are present, and hands the result over when all of
 * them have passed. Types and whole-number ranges are checked here; limits such as the highest
 * frame rate are left to RenderSettingsProblem. Members with other names are ignored.
 */
#include <cmath>

#include <nlohmann/json.hpp>

#include "offline/RenderSettings.h"

bool RenderSettingsFromJson(const std::string& text, RenderSettings* settings, std::string* why) {
    using json = nlohmann::json;
    json a;
    try {
        a = json::parse(text);
    } catch (const json::exception&) {
        *why = "the render's settings are not JSON";
        return false;
    }
    if (!a.is_object()) {
        *why = "the render's settings are a JSON object";
        return false;
    }
    // Filled apart from `*settings`, which therefore stays as it was on every failure.
    RenderSettings s;
    const auto number = [&](const char* name, double* out) {
        const auto at = a.find(name);
        // A missing member is no error: `*out` keeps the default it came in with.
        if (at == a.end()) return true;
        if (!at->is_number() || !std::isfinite(at->get<double>())) {
            *why = std::string("\"") + name + "\" is a number";
            return false;
        }
        *out = at->get<double>();
        return true;
    };
    // Whole numbers within an int: a frame count of 1e12 is refused, never wrapped.
    const auto whole = [&](const char* name, double lowest, double highest, double* out) {
        if (!number(name, out)) return false;
        // 2.5 fails the floor comparison and 1e12 frames fails the range, both while still a
        // double, where neither can wrap.
        if (*out != std::floor(*out) || *out < lowest || *out > highest) {
            *why = std::string("\"") + name + "\" is a whole number from " + std::to_string(static_cast<long long>(lowest)) +
                   " to " + std::to_string(static_cast<long long>(highest));
            return false;
        }
        return true;
    };
    const auto folder = a.find("folder");
    // The one member that must be present; an empty string passes here and is refused by
    // RenderSettingsProblem.
    if (folder == a.end() || !folder->is_string()) {
        *why = "a render names its \"folder\"";
        return false;
    }
    s.folder = folder->get<std::string>();
    double frames = s.frames, startFrame = 0, width = 0, height = 0;
    // Evaluation stops at the first refusal, so `*why` describes that member. The upper limit for
    // "startFrame" is wider than RenderSettingsProblem's: 2000000000 is read here and refused
    // there.
    if (!whole("frames", 1, 10000000, &frames) || !number("fps", &s.fps) || !number("start", &s.start) ||
        !whole("startFrame", 0, 1.0e12, &startFrame) || !number("preroll", &s.preroll) ||
        !whole("width", 0, 16384, &width) || !whole("height", 0, 16384, &height))
        return false;
    // These casts lose nothing, since `whole` has checked that each value is integral and in
    // range.
    s.frames = static_cast<int>(frames);
    s.startFrame = static_cast<long long>(startFrame);
    s.width = static_cast<int>(width);
    s.height = static_cast<int>(height);
    const auto format = a.find("format");
    // Compared exactly, so "PNG" is refused; without the member the format stays Png.
    if (format != a.end()) {
        if (format->is_string() && format->get<std::string>() == "png") s.format = RenderFormat::Png;
        else if (format->is_string() && format->get<std::string>() == "hap") s.format = RenderFormat::Hap;
        else {
            *why = "\"format\" is \"png\" or \"hap\"";
            return false;
        }
    }
    const auto alpha = a.find("alpha");
    if (alpha != a.end()) {
        if (!alpha->is_boolean()) {
            *why = "\"alpha\" is true or false";
            return false;
        }
        s.alpha = alpha->get<bool>();
    }
    *settings = s;
    return true;
}

std::string RenderSettingsToJson(const RenderSettings& s) {
    // The library reads a list of pairs that each begin with a string as an object. The member
    // names must match those RenderSettingsFromJson looks up, or a setting would silently return
    // to its default.
    const nlohmann::json settings = {{"folder", s.folder},         {"frames", s.frames},
                                     {"fps", s.fps},               {"start", s.start},
                                     {"startFrame", s.startFrame}, {"preroll", s.preroll},
                                     {"format", s.format == RenderFormat::Hap ? "hap" : "png"},
                                     {"alpha", s.alpha},           {"width", s.width},
                                     {"height", s.height}};
    return settings.dump();
}
