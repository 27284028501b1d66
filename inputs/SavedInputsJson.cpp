/*
 * Turns SavedInputs into JSON members of an instance entry and reads them back, checking values
 * before they are taken. Writing uses one builder per kind of item, shared by WriteSavedInputs and
 * the entry text functions, so a command's text and a session's item have the same form. Reading
 * mirrors it: ReadSavedInputs hands each item to its reader, and the first bad value ends the
 * whole read through Fail. A member added to a builder needs its counterpart in the reader, or it
 * is written and then ignored.
 */
#include "inputs/SavedInputs.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "dmx/DmxPackets.h"
#include "sources/ImageSourceKinds.h"

namespace {
using json = nlohmann::json;

// Returns false every time, so a reader can report and leave in one statement. `what` lands in the
// middle of a sentence and has to read as a noun phrase; `error` must not be null.
bool Fail(const char* what, std::string* error) {
    *error = std::string("the session's ") + what + " is not what a session holds";
    return false;
}
}  // namespace

namespace {
json ImageInputJson(const SavedImageInput& input) {
    const ImageSourceSettings& s = input.settings;
    // nlohmann makes a braced list of pairs an object when each pair starts with a string;
    // otherwise it would become an array.
    json entry = {{"property", input.propertyId}, {"source", ImageSourceKindKey(s.kind)}};
    // The other members differ by kind, so the kind's own writer adds them.
    KindEntry(s.kind).write(s, &entry);
    return entry;
}

json AutomationJson(const PropertyAutomation& a) {
    const AutomationSettings& s = a.settings;
    // "perLoop" stays beside "rateIn": what sessions kept before rates in beats.
    return {{"property", a.propertyId},
            {"on", s.on},
            {"shape", AutomationShapeKey(s.shape)},
            {"rate", s.rate},
            {"rateIn", AutomationRateUnitKey(s.rateIn)},
            {"perLoop", s.rateIn == AutomationRateUnit::Loop},
            {"phase", s.phase},
            {"centre", s.centre},
            {"depth", s.depth},
            {"seed", s.seed},
            {"component", s.component}};
}

// Each member may be left out: it then keeps what a new automation has.
bool ReadAutomation(const json& entry, PropertyAutomation* out, std::string* error) {
    // The order matters: indexing a const json by a key it lacks is undefined in nlohmann, so
    // contains comes before each lookup.
    if (!entry.is_object() || !entry.contains("property") || !entry["property"].is_string())
        return Fail("automation (an object with a \"property\")", error);
    out->propertyId = entry["property"].get<std::string>();
    AutomationSettings& s = out->settings;
    bool perLoop = false;
    // The flag's first letter picks the target below, 'o' for on and anything else for perLoop, so
    // a third flag would need another way to choose.
    for (const char* flag : {"on", "perLoop"}) {
        if (!entry.contains(flag)) continue;
        if (!entry[flag].is_boolean()) return Fail("automation switch (true or false)", error);
        (flag[0] == 'o' ? s.on : perLoop) = entry[flag].get<bool>();
    }
    // Applied before "rateIn" is read, so the newer member wins: "perLoop": true with "rateIn":
    // "beat" ends as beat, and alone it gives loop.
    if (perLoop) s.rateIn = AutomationRateUnit::Loop;
    if (entry.contains("rateIn") &&
        (!entry["rateIn"].is_string() || !AutomationRateUnitFromKey(entry["rateIn"].get<std::string>(), &s.rateIn)))
        return Fail("automation rate unit (\"hz\", \"loop\", \"beat\", \"bar\")", error);
    if (entry.contains("shape") &&
        (!entry["shape"].is_string() || !AutomationShapeFromKey(entry["shape"].get<std::string>(), &s.shape)))
        return Fail("automation shape (\"sine\", \"triangle\", \"saw\", \"square\", \"random\")", error);
    struct Number {
        const char* key;
        double* to;
        double lo, hi;
    };
    // Each row ties a key to the field it fills and its inclusive limits; the error text below
    // repeats those limits and has to change with them.
    for (const Number& n : {Number{"rate", &s.rate, -1000.0, 1000.0}, Number{"phase", &s.phase, 0.0, 1.0},
                            Number{"centre", &s.centre, 0.0, 1.0}, Number{"depth", &s.depth, 0.0, 2.0}}) {
        if (!entry.contains(n.key)) continue;
        const json& v = entry[n.key];
        // Written as a negated "inside the range" so that NaN, for which every comparison is
        // false, is refused too.
        if (!v.is_number() || !(v.get<double>() >= n.lo && v.get<double>() <= n.hi))
            return Fail("automation number (rate -1000 to 1000, phase and centre 0 to 1, depth 0 to 2)", error);
        *n.to = v.get<double>();
    }
    if (entry.contains("seed")) {
        // A negative or fractional number is not unsigned to nlohmann, so -1 and 1.0 both fail.
        // The limit is tested at 64 bits, before the narrowing that would turn 4294967296 into 0.
        if (!entry["seed"].is_number_unsigned() || entry["seed"].get<unsigned long long>() > 0xFFFFFFFFull)
            return Fail("automation seed (0 to 4294967295)", error);
        s.seed = entry["seed"].get<std::uint32_t>();
    }
    if (entry.contains("component")) {
        if (!entry["component"].is_number_integer() || entry["component"].get<long long>() < -1 ||
            entry["component"].get<long long>() > 15)
            return Fail("automation component (-1 for all, else 0 to 15)", error);
        s.component = entry["component"].get<std::int32_t>();
    }
    return true;
}

json AudioJson(const PropertyAudio& a) {
    const AudioMappingSettings& s = a.settings;
    json entry = {{"property", a.propertyId}, {"source", AudioSourceName(s.source)}, {"gain", s.gain},
                  {"attack", s.attack}, {"release", s.release}, {"on", s.on}, {"component", s.component}};
    // Left out for the whole range, because ReadAudio takes the absence of both ends to mean just
    // that; writing them would turn it into a fixed range on the next load.
    if (!s.wholeRange) {
        entry["low"] = s.low;
        entry["high"] = s.high;
    }
    return entry;
}

// Unlike an automation, a mapping must also name its source. `out` is filled along the way, so
// after a failure it may be half set and the caller drops it.
bool ReadAudio(const json& entry, PropertyAudio* out, std::string* error) {
    if (!entry.is_object() || !entry.contains("property") || !entry["property"].is_string() ||
        !entry.contains("source") || !entry["source"].is_string() ||
        !ParseAudioSource(entry["source"].get<std::string>(), &out->settings.source))
        return Fail("audio mapping (a \"property\" and a \"source\": level, peak, low, mid, high, band0 to band15, onset)",
                    error);
    out->propertyId = entry["property"].get<std::string>();
    AudioMappingSettings& s = out->settings;
    struct Number {
        const char* key;
        double* to;
        double lo, hi;
    };
    // Low and high have no natural limits, so they are only held within 1e30 either way.
    for (const Number& n : {Number{"gain", &s.gain, 0.0, 1000.0}, Number{"attack", &s.attack, 0.0, 60.0},
                            Number{"release", &s.release, 0.0, 60.0}, Number{"low", &s.low, -1e30, 1e30},
                            Number{"high", &s.high, -1e30, 1e30}}) {
        if (!entry.contains(n.key)) continue;
        const json& v = entry[n.key];
        if (!v.is_number() || !(v.get<double>() >= n.lo && v.get<double>() <= n.hi))
            return Fail("audio number (gain 0 to 1000, attack and release 0 to 60 seconds, low and high finite)", error);
        *n.to = v.get<double>();
    }
    // Either end given: the part of the range is the session's (the other end the default's).
    s.wholeRange = !entry.contains("low") && !entry.contains("high");
    if (entry.contains("on")) {
        if (!entry["on"].is_boolean()) return Fail("audio switch (true or false)", error);
        s.on = entry["on"].get<bool>();
    }
    if (entry.contains("component")) {
        if (!entry["component"].is_number_integer() || entry["component"].get<long long>() < -1 ||
            entry["component"].get<long long>() > 15)
            return Fail("audio component (-1 for all, else 0 to 15)", error);
        s.component = entry["component"].get<std::int32_t>();
    }
    return true;
}

bool ReadImageInput(const json& entry, const std::string& sessionFolder, SavedImageInput* out, std::string* error) {
    if (!entry.is_object() || !entry.contains("property") || !entry["property"].is_string() ||
        !entry.contains("source") || !entry["source"].is_string() ||
        !ImageSourceKindFromKey(entry["source"].get<std::string>(), &out->settings.kind))
        return Fail("image input (\"property\" and a \"source\" of \"test-colour\", \"pattern\", \"file\", \"sequence\", \"instance\" or \"video\")", error);
    out->propertyId = entry["property"].get<std::string>();
    // The kind has been parsed into the settings by now, and it decides which reader takes the
    // remaining members.
    return KindEntry(out->settings.kind).read(entry, sessionFolder, &out->settings, error);
}
}  // namespace

std::string ImageInputEntryText(const SavedImageInput& input) { return ImageInputJson(input).dump(); }
std::string AutomationEntryText(const PropertyAutomation& automation) { return AutomationJson(automation).dump(); }
std::string AudioEntryText(const PropertyAudio& audio) { return AudioJson(audio).dump(); }

void WriteSavedInputs(const SavedInputs& saved, json* entry) {
    // An empty list writes no member at all, which ReadSavedInputs reads back as an empty list.
    if (!saved.images.empty()) {
        json images = json::array();
        for (const SavedImageInput& input : saved.images) images.push_back(ImageInputJson(input));
        (*entry)["images"] = images;
    }
    if (!saved.automation.empty()) {
        json automation = json::array();
        for (const PropertyAutomation& a : saved.automation) automation.push_back(AutomationJson(a));
        (*entry)["automation"] = automation;
    }
    if (!saved.audio.empty()) {
        json audio = json::array();
        for (const PropertyAudio& a : saved.audio) audio.push_back(AudioJson(a));
        (*entry)["audio"] = audio;
    }
    // This leaves the function, so a member that does not depend on DMX has to be written above
    // it.
    if (!saved.hasDmx) return;
    json dmx = {{"control", saved.dmx.control}, {"startAddress", saved.dmx.startAddress}};
    if (saved.dmx.hasUniverse) dmx["universe"] = DmxUniverseText(saved.dmx.universe);
    (*entry)["dmx"] = dmx;
}

bool ReadSavedInputs(const json& entry, const std::string& sessionFolder, SavedInputs* saved, std::string* error) {
    // Everything is gathered here and copied to `saved` only at the end, so a failed read leaves
    // the caller's value as it was. Members the entry lacks keep their defaults: without "dmx",
    // hasDmx stays false and RestoreInputs does not touch the record's DMX settings.
    SavedInputs read;
    if (entry.contains("images")) {
        if (!entry["images"].is_array()) return Fail("list of image inputs", error);
        for (const json& image : entry["images"]) {
            SavedImageInput input;
            if (!ReadImageInput(image, sessionFolder, &input, error)) return false;
            read.images.push_back(input);
        }
    }
    if (entry.contains("automation")) {
        if (!entry["automation"].is_array()) return Fail("list of automations", error);
        for (const json& item : entry["automation"]) {
            // A new item each turn, so members left out get the defaults and not the previous
            // item's values.
            PropertyAutomation a;
            if (!ReadAutomation(item, &a, error)) return false;
            read.automation.push_back(a);
        }
    }
    if (entry.contains("audio")) {
        if (!entry["audio"].is_array()) return Fail("list of audio mappings", error);
        for (const json& item : entry["audio"]) {
            PropertyAudio a;
            if (!ReadAudio(item, &a, error)) return false;
            read.audio.push_back(a);
        }
    }
    if (entry.contains("dmx")) {
        const json& dmx = entry["dmx"];
        if (!dmx.is_object()) return Fail("\"dmx\"", error);
        read.hasDmx = true;
        if (dmx.contains("control")) {
            if (!dmx["control"].is_boolean()) return Fail("DMX control (true or false)", error);
            read.dmx.control = dmx["control"].get<bool>();
        }
        if (dmx.contains("startAddress")) {
            const json& start = dmx["startAddress"];
            // Addresses count from 1: 0 and 513 are refused, 1 and 512 are taken. The test at 64
            // bits comes before the narrowing to int.
            if (!start.is_number_integer() || start.get<long long>() < 1 || start.get<long long>() > kDmxSlots)
                return Fail("DMX start address (1 to 512)", error);
            read.dmx.startAddress = start.get<int>();
        }
        if (dmx.contains("universe")) {
            if (!dmx["universe"].is_string() || !ParseDmxUniverse(dmx["universe"].get<std::string>(), &read.dmx.universe))
                return Fail("DMX universe (\"artnet:1\", \"sacn:7\")", error);
            // Set only once the text has parsed. Without a universe it stays false, and DriverOf
            // then does not name DMX for the instance even with control on.
            read.dmx.hasUniverse = true;
        }
    }
    *saved = read;
    return true;
}
