/*
 * Carries an instance's inputs into a session's JSON and back. SaveInputs copies the live record
 * into a SavedInputs and WriteSavedInputs turns that into JSON; ReadSavedInputs checks the JSON
 * into a SavedInputs and RestoreInputs puts it into a record. The keys and the ranges are spelled
 * out separately in the writing and the reading functions, so a change to one side needs the
 * other. The readers test that a member exists and has the right type before they fetch it,
 * because the JSON library throws on a wrong type.
 */
#include "inputs/SavedInputs.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "dmx/DmxPackets.h"

namespace {
using json = nlohmann::json;

// Always returns false, so a reader can report and leave in one statement. `error` must not be
// null.
bool Fail(const char* what, std::string* error) {
    *error = std::string("the session's ") + what + " is not what a session holds";
    return false;
}
}  // namespace

SavedInputs SaveInputs(const InstanceInputs& inputs) {
    SavedInputs saved;
    saved.hasDmx = true;
    saved.dmx = inputs.dmx;
    // Inputs that show the test colour are not saved, and RestoreInputs touches only the
    // properties a session lists.
    for (const std::unique_ptr<ImageInput>& input : inputs.images.All())
        if (input->settings.kind != ImageSourceKind::TestColour) saved.images.push_back({input->propertyId, input->settings});
    saved.automation = inputs.automation.All();
    return saved;
}

namespace {
json ImageInputJson(const SavedImageInput& input) {
    const ImageSourceSettings& s = input.settings;
    // Beyond these two members an entry holds only what its kind uses, so settings left over from
    // another kind are not saved.
    json entry = {{"property", input.propertyId}, {"source", ImageSourceKindKey(s.kind)}};
    if (s.kind == ImageSourceKind::Pattern) {
        entry["pattern"] = TestPatternKey(s.pattern);
        entry["width"] = s.width;
        entry["height"] = s.height;
    } else if (s.kind == ImageSourceKind::Video) {
        entry["path"] = s.path;
        entry["speed"] = s.speed;
        entry["offset"] = s.offsetSeconds;
        entry["loop"] = s.loop;
        entry["fit"] = s.fit;
    } else if (s.kind == ImageSourceKind::File || s.kind == ImageSourceKind::Sequence) {
        entry["path"] = s.path;
        if (s.kind == ImageSourceKind::File) entry["fit"] = s.fit;
        if (s.kind == ImageSourceKind::Sequence) {
            entry["rate"] = s.rate;
            entry["offset"] = s.offsetSeconds;
        }
        entry["eightBit"] = s.eightBit;
    } else if (s.kind == ImageSourceKind::Instance) {
        // The place in the session is written rather than the serial, because serials are counted
        // afresh by HostInputs::MakeRecord.
        entry["instance"] = s.instancePlace;
    }
    return entry;
}

json AutomationJson(const PropertyAutomation& a) {
    const AutomationSettings& s = a.settings;
    return {{"property", a.propertyId}, {"on", s.on},          {"shape", AutomationShapeKey(s.shape)},
            {"rate", s.rate},           {"perLoop", s.perLoop}, {"phase", s.phase},
            {"centre", s.centre},       {"depth", s.depth},     {"seed", s.seed},
            {"component", s.component}};
}

// Each member may be left out: it then keeps what a new automation has.
bool ReadAutomation(const json& entry, PropertyAutomation* out, std::string* error) {
    // The order of these tests matters: looking up a missing key in a const object is not allowed,
    // so contains has to come before the brackets.
    if (!entry.is_object() || !entry.contains("property") || !entry["property"].is_string())
        return Fail("automation (an object with a \"property\")", error);
    out->propertyId = entry["property"].get<std::string>();
    AutomationSettings& s = out->settings;
    // The first letter picks the member to set, so another switch beginning with "o" would land in
    // `on`.
    for (const char* flag : {"on", "perLoop"}) {
        if (!entry.contains(flag)) continue;
        if (!entry[flag].is_boolean()) return Fail("automation switch (true or false)", error);
        (flag[0] == 'o' ? s.on : s.perLoop) = entry[flag].get<bool>();
    }
    if (entry.contains("shape") &&
        (!entry["shape"].is_string() || !AutomationShapeFromKey(entry["shape"].get<std::string>(), &s.shape)))
        return Fail("automation shape (\"sine\", \"triangle\", \"saw\", \"square\", \"random\")", error);
    struct Number {
        const char* key;
        double* to;
        double lo, hi;
    };
    // Each row ties a key to its member and its range. The test is written as "not inside the
    // range" so that a NaN, which fails both comparisons, is refused too.
    for (const Number& n : {Number{"rate", &s.rate, -1000.0, 1000.0}, Number{"phase", &s.phase, 0.0, 1.0},
                            Number{"centre", &s.centre, 0.0, 1.0}, Number{"depth", &s.depth, 0.0, 2.0}}) {
        if (!entry.contains(n.key)) continue;
        const json& v = entry[n.key];
        if (!v.is_number() || !(v.get<double>() >= n.lo && v.get<double>() <= n.hi))
            return Fail("automation number (rate -1000 to 1000, phase and centre 0 to 1, depth 0 to 2)", error);
        *n.to = v.get<double>();
    }
    if (entry.contains("seed")) {
        // Only whole numbers without a sign pass: -1 and 7.5 are both refused. The limit is the
        // largest value the 32-bit seed can hold.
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

// Counts a colon in second place, or a leading slash or backslash, as absolute. The size tests
// come first so that a short or empty path is not read past its end.
bool IsAbsolutePath(const std::string& path) {
    return (path.size() >= 2 && path[1] == ':') || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

// Reads the kind first, since it decides which other members are looked at; members belonging to
// another kind are ignored without an error. The pattern, the path and the followed instance are
// required for their kinds, and the rest keep their defaults when left out.
bool ReadImageInput(const json& entry, const std::string& sessionFolder, SavedImageInput* out, std::string* error) {
    if (!entry.is_object() || !entry.contains("property") || !entry["property"].is_string() ||
        !entry.contains("source") || !entry["source"].is_string() ||
        !ImageSourceKindFromKey(entry["source"].get<std::string>(), &out->settings.kind))
        return Fail("image input (\"property\" and a \"source\" of \"test-colour\", \"pattern\", \"file\", \"sequence\", \"instance\" or \"video\")", error);
    out->propertyId = entry["property"].get<std::string>();
    ImageSourceSettings& s = out->settings;
    if (s.kind == ImageSourceKind::Pattern) {
        if (!entry.contains("pattern") || !entry["pattern"].is_string() ||
            !TestPatternFromKey(entry["pattern"].get<std::string>(), &s.pattern))
            return Fail("pattern (\"bars\", \"grid\", \"ramp\", \"checker\", \"sweep\")", error);
        for (const char* side : {"width", "height"}) {
            if (!entry.contains(side)) continue;
            const json& v = entry[side];
            // The value is checked as a long long before it is narrowed to int. 0 is allowed as a
            // side.
            if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 16384)
                return Fail("pattern size (0 to 16384)", error);
            (side[0] == 'w' ? s.width : s.height) = v.get<int>();
        }
    } else if (ImageSourceKindReadsFile(s.kind)) {
        if (!entry.contains("path") || !entry["path"].is_string()) return Fail("picture path", error);
        s.path = entry["path"].get<std::string>();
        // A relative path is taken from the session's folder: "clips\a.mov" in "D:\show" becomes
        // "D:\show\clips\a.mov". An empty path stays empty rather than turning into the folder
        // itself.
        if (!s.path.empty() && !IsAbsolutePath(s.path)) s.path = sessionFolder + "\\" + s.path;
        // The switches, speed, rate and offset are accepted for each kind that reads a file,
        // though ImageInputJson writes only those its kind uses.
        for (const char* flag : {"fit", "eightBit", "loop"}) {
            if (!entry.contains(flag)) continue;
            if (!entry[flag].is_boolean()) return Fail("image input switch (true or false)", error);
            (flag[0] == 'f' ? s.fit : flag[0] == 'e' ? s.eightBit : s.loop) = entry[flag].get<bool>();
        }
        if (entry.contains("speed")) {
            // The finite test is needed because a NaN would slip through the comparison with 100.
            // Negative speeds are allowed.
            if (!entry["speed"].is_number() || !std::isfinite(entry["speed"].get<double>()) ||
                std::fabs(entry["speed"].get<double>()) > 100.0)
                return Fail("video speed (-100 to 100)", error);
            s.speed = entry["speed"].get<double>();
        }
        if (entry.contains("rate")) {
            // The rate must be above 0, so 0 itself is refused, and the negated comparison catches
            // a NaN as well.
            if (!entry["rate"].is_number() || !(entry["rate"].get<double>() > 0.0) || entry["rate"].get<double>() > 1000.0)
                return Fail("sequence rate (above 0, at most 1000 frames a second)", error);
            s.rate = entry["rate"].get<double>();
        }
        if (entry.contains("offset")) {
            if (!entry["offset"].is_number()) return Fail("sequence offset (seconds)", error);
            s.offsetSeconds = entry["offset"].get<double>();
        }
    } else if (s.kind == ImageSourceKind::Instance) {
        if (!entry.contains("instance") || !entry["instance"].is_number_integer() || entry["instance"].get<long long>() < -1 ||
            entry["instance"].get<long long>() > 1000000)
            return Fail("instance an image input follows (its place in the session)", error);
        // Only the place is read here. HostInputs matches by instanceSerial, so the place has to
        // be turned into a serial before the input can follow its instance.
        s.instancePlace = entry["instance"].get<int>();
    }
    return true;
}
}  // namespace

// Adds its keys to an entry the caller already has and leaves the others alone. Empty lists write
// no key, which ReadSavedInputs takes as an empty list.
void WriteSavedInputs(const SavedInputs& saved, json* entry) {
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
    if (!saved.hasDmx) return;
    json dmx = {{"control", saved.dmx.control}, {"startAddress", saved.dmx.startAddress}};
    // A missing "universe" is how an instance that follows none is saved; no separate flag is
    // written.
    if (saved.dmx.hasUniverse) dmx["universe"] = DmxUniverseText(saved.dmx.universe);
    (*entry)["dmx"] = dmx;
}

bool ReadSavedInputs(const json& entry, const std::string& sessionFolder, SavedInputs* saved, std::string* error) {
    // Everything is read into this local and copied to `saved` only at the end, so a failure
    // halfway leaves the caller's value untouched. Missing keys are no error: an entry with none
    // of the three gives empty lists, hasDmx false and a true result.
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
            PropertyAutomation a;
            if (!ReadAutomation(item, &a, error)) return false;
            read.automation.push_back(a);
        }
    }
    if (entry.contains("dmx")) {
        const json& dmx = entry["dmx"];
        if (!dmx.is_object()) return Fail("\"dmx\"", error);
        // Set by the key being there at all, even with an empty object; the members left out then
        // keep the defaults of new settings.
        read.hasDmx = true;
        if (dmx.contains("control")) {
            if (!dmx["control"].is_boolean()) return Fail("DMX control (true or false)", error);
            read.dmx.control = dmx["control"].get<bool>();
        }
        if (dmx.contains("startAddress")) {
            const json& start = dmx["startAddress"];
            if (!start.is_number_integer() || start.get<long long>() < 1 || start.get<long long>() > kDmxSlots)
                return Fail("DMX start address (1 to 512)", error);
            read.dmx.startAddress = start.get<int>();
        }
        if (dmx.contains("universe")) {
            // hasUniverse is set only after the text has been parsed, so it never goes with a
            // universe that was not read.
            if (!dmx["universe"].is_string() || !ParseDmxUniverse(dmx["universe"].get<std::string>(), &read.dmx.universe))
                return Fail("DMX universe (\"artnet:1\", \"sacn:7\")", error);
            read.dmx.hasUniverse = true;
        }
    }
    *saved = read;
    return true;
}

// Writes into a record that already exists. Properties the session does not list keep what they
// have, and without saved DMX settings the record keeps its own, such as those MakeRecord gave it.
// The serial is not touched.
void RestoreInputs(const SavedInputs& saved, InstanceInputs* inputs) {
    for (const SavedImageInput& input : saved.images) inputs->images.For(input.propertyId).settings = input.settings;
    for (const PropertyAutomation& a : saved.automation) inputs->automation.Set(a.propertyId, a.settings);
    if (!saved.hasDmx) return;
    inputs->dmx = saved.dmx;
    // The line above copies the whole struct, including the frame number that was current when
    // SaveInputs ran. It is put back to 0 afterwards, as StartUniverse does for an instance that
    // begins to follow a universe.
    inputs->dmx.frameNumber = 0;
}
