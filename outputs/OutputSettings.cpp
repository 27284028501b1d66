/*
 * Turns a list of outputs into JSON or its text and back. Both text functions go through the json
 * ones, so the format is kept in one place. Reading stops at the first bad entry with a message in
 * `why`, and the caller's list is replaced only once every entry has passed.
 */
#include "outputs/OutputSettings.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

// `instance` counts only when an instance is shown: two tile outputs with instances 0 and 3 are
// equal.
bool operator==(const OutputSettings& a, const OutputSettings& b) {
    return a.show == b.show && (a.show != OutputTarget::Kind::Instance || a.instance == b.instance) &&
           a.monitor == b.monitor && a.fit == b.fit && a.outputSize == b.outputSize;
}

// `fit` and `outputSize` keep their defaults, Fit and false.
OutputSettings OutputFromTarget(const OutputTarget& target) {
    OutputSettings s;
    s.show = target.kind;
    s.instance = target.instance;
    s.monitor = target.monitor;
    return s;
}

std::string OutputShowText(const OutputSettings& settings) {
    switch (settings.show) {
    case OutputTarget::Kind::Tiles: return "tiles";
    case OutputTarget::Kind::TestCard: return "testcard";
    case OutputTarget::Kind::Instance: break;
    }
    return std::to_string(settings.instance);
}

json OutputsToJson(const std::vector<OutputSettings>& outputs) {
    json list = json::array();
    for (const OutputSettings& s : outputs) {
        json entry;
        // Instance 2 is written as the number 2, since the reader refuses the string "2".
        if (s.show == OutputTarget::Kind::Instance) entry["show"] = s.instance;
        else entry["show"] = OutputShowText(s);
        entry["monitor"] = s.monitor;
        entry["fit"] = OutputFitKey(s.fit);
        // Left out when false, which is what the reader assumes for a missing key.
        if (s.outputSize) entry["outputSize"] = true;
        list.push_back(entry);
    }
    return list;
}

bool OutputsFromJson(const json& list, std::vector<OutputSettings>* outputs, std::string* why) {
    if (!list.is_array()) {
        *why = "the outputs are a list";
        return false;
    }
    if (list.size() > kMostOutputs) {
        *why = "there are more than " + std::to_string(kMostOutputs) + " outputs";
        return false;
    }
    // Built aside, so a failure at any entry leaves `*outputs` as it was.
    std::vector<OutputSettings> read;
    for (const json& entry : list) {
        const std::string which = "output " + std::to_string(read.size() + 1);
        OutputSettings s;
        // Both keys must be known to exist before entry[...] below, because operator[] on a const
        // json may not be given a missing key.
        if (!entry.is_object() || !entry.contains("show") || !entry.contains("monitor")) {
            *why = which + " is not {\"show\": ..., \"monitor\": ...}";
            return false;
        }
        const json& show = entry["show"];
        // The type is checked before get, which throws on a mismatch, and the range while still a
        // long long, so the cast to int cannot cut a large number short.
        if (show.is_number_integer() && show.get<long long>() >= 0 && show.get<long long>() <= 100000) {
            s.instance = static_cast<int>(show.get<long long>());
        } else if (show == "tiles") {
            s.show = OutputTarget::Kind::Tiles;
        } else if (show == "testcard") {
            s.show = OutputTarget::Kind::TestCard;
        } else {
            *why = which + " shows an instance's number (from 0), \"tiles\" or \"testcard\"";
            return false;
        }
        const json& monitor = entry["monitor"];
        if (!monitor.is_number_integer() || monitor.get<long long>() < 1 || monitor.get<long long>() > 64) {
            *why = which + "'s monitor is a number from 1";
            return false;
        }
        s.monitor = static_cast<int>(monitor.get<long long>());
        if (entry.contains("fit") && (!entry["fit"].is_string() || !OutputFitFromKey(entry["fit"].get<std::string>(), &s.fit))) {
            *why = which + "'s fit is \"fit\", \"fill\", \"stretch\" or \"1:1\"";
            return false;
        }
        if (entry.contains("outputSize")) {
            if (!entry["outputSize"].is_boolean()) {
                *why = which + "'s outputSize is true or false";
                return false;
            }
            s.outputSize = entry["outputSize"].get<bool>();
        }
        read.push_back(s);
    }
    *outputs = read;
    return true;
}

std::string OutputsToText(const std::vector<OutputSettings>& outputs) { return OutputsToJson(outputs).dump(); }

bool OutputsFromText(const std::string& text, std::vector<OutputSettings>* outputs, std::string* why) {
    // With false as the third argument a syntax error gives a discarded value instead of an
    // exception.
    const json list = json::parse(text, nullptr, false);
    if (list.is_discarded()) {
        *why = "the outputs are not JSON";
        return false;
    }
    return OutputsFromJson(list, outputs, why);
}
