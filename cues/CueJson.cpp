/*
 * Writes a cue list as JSON or text and reads either back. The text functions add only dumping and
 * parsing: the shape of the data lives in the JSON pair, so a new field needs a place in both of
 * them. Reading builds a list of its own, stops at the first entry it refuses, and hands the list
 * over only after the last cue has passed.
 */
#include "cues/CueJson.h"

#include <cmath>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {
constexpr double kLongestFade = 24.0 * 3600.0;
constexpr std::size_t kMostCues = 10000;
constexpr std::size_t kLongestText = 64 * 1024;

// The type is tested first because get<double> throws on anything but a number. NaN has to be
// caught here: it would slip through a range test such as x < 0 || x > 86400, where both halves
// are false.
bool Finite(const json& j) { return j.is_number() && std::isfinite(j.get<double>()); }
}  // namespace

json CuesToJson(const std::vector<Cue>& cues) {
    json list = json::array();
    for (const Cue& cue : cues) {
        json values = json::array();
        for (const CueValue& v : cue.values) {
            if (v.layer) values.push_back({{"instance", v.instance}, {"layer", v.text}});
            else values.push_back({{"instance", v.instance}, {"property", v.property}, {"value", v.text}});
        }
        json entry = {{"name", cue.name}, {"fade", cue.fade}, {"curve", CueCurveName(cue.curve)}, {"values", values}};
        // The key's presence is what carries hasAt, so a cue timed at 0 stays different from one
        // without a time.
        if (cue.hasAt) entry["at"] = cue.at;
        list.push_back(entry);
    }
    return list;
}

bool CuesFromJson(const json& list, std::vector<Cue>* out, std::string* error) {
    if (!list.is_array() || list.size() > kMostCues) {
        *error = "the cues are not a list of at most 10000 cues";
        return false;
    }
    std::vector<Cue> cues;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& e = list[i];
        const std::string which = "cue " + std::to_string(i + 1);
        auto bad = [&](const std::string& what) {
            *error = which + ": " + what;
            return false;
        };
        if (!e.is_object()) return bad("not an object");
        Cue cue;
        if (!e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().size() > 256)
            return bad("a name (a text of at most 256 bytes) is needed");
        cue.name = e["name"].get<std::string>();
        if (e.contains("fade")) {
            if (!Finite(e["fade"]) || e["fade"].get<double>() < 0.0 || e["fade"].get<double>() > kLongestFade)
                return bad("the fade is seconds from 0 to 86400");
            cue.fade = e["fade"].get<double>();
        }
        if (e.contains("curve") && (!e["curve"].is_string() || !ReadCueCurve(e["curve"].get<std::string>(), &cue.curve)))
            return bad("the curve is \"linear\" or \"smooth\"");
        if (e.contains("at")) {
            if (!Finite(e["at"]) || e["at"].get<double>() < 0.0) return bad("at is a time in seconds, 0 or more");
            cue.hasAt = true;
            cue.at = e["at"].get<double>();
        }
        if (e.contains("values") && !e["values"].is_array()) return bad("the values are not a list");
        // A missing list reads as an empty one: a cue without values is valid.
        const json values = e.value("values", json::array());
        for (std::size_t k = 0; k < values.size(); ++k) {
            const json& v = values[k];
            const std::string where = "value " + std::to_string(k + 1) + " ";
            // Only an integer stored as unsigned passes: parsed text gives that for 0 or 7, not
            // for -1 or 1.0.
            if (!v.is_object() || !v.contains("instance") || !v["instance"].is_number_unsigned())
                return bad(where + "names no instance (a whole number, 0 or more)");
            CueValue value;
            value.instance = v["instance"].get<std::uint64_t>();
            if (v.contains("layer")) {
                // The "layer" key picks the kind of value, so an entry with both keys is refused
                // instead of one being dropped.
                if (!v["layer"].is_string() || v.contains("property")) return bad(where + "has a layer that is not a name");
                value.layer = true;
                value.text = v["layer"].get<std::string>();
            } else {
                // CueList files an instance's layer under the empty id, so a property with an
                // empty id would share the layer's key.
                if (!v.contains("property") || !v["property"].is_string() || v["property"].get<std::string>().empty())
                    return bad(where + "names no property");
                if (!v.contains("value") || !v["value"].is_string()) return bad(where + "has no value (a text)");
                value.property = v["property"].get<std::string>();
                value.text = v["value"].get<std::string>();
            }
            if (value.text.size() > kLongestText || value.property.size() > 1024) return bad(where + "is too long");
            cue.values.push_back(value);
        }
        cues.push_back(cue);
    }
    *out = cues;
    return true;
}

std::string CuesToText(const std::vector<Cue>& cues) {
    // Bytes that are not valid UTF-8 become the replacement character; the default handler would
    // throw on them.
    return CuesToJson(cues).dump(-1, ' ', false, json::error_handler_t::replace);
}

bool CuesFromText(const std::string& text, std::vector<Cue>* cues, std::string* error) {
    json list;
    try {
        list = json::parse(text);
    } catch (const json::exception& e) {
        *error = std::string("the cues are not JSON: ") + e.what();
        return false;
    }
    return CuesFromJson(list, cues, error);
}
