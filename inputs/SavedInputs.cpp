#include "inputs/SavedInputs.h"

#include <nlohmann/json.hpp>

#include "dmx/DmxPackets.h"

namespace {
using json = nlohmann::json;

bool Fail(const char* what, std::string* error) {
    *error = std::string("the session's ") + what + " is not what a session holds";
    return false;
}
}  // namespace

SavedInputs SaveInputs(const InstanceInputs& inputs) {
    SavedInputs saved;
    saved.hasDmx = true;
    saved.dmx = inputs.dmx;
    return saved;
}

void WriteSavedInputs(const SavedInputs& saved, json* entry) {
    if (!saved.hasDmx) return;
    json dmx = {{"control", saved.dmx.control}, {"startAddress", saved.dmx.startAddress}};
    if (saved.dmx.hasUniverse) dmx["universe"] = DmxUniverseText(saved.dmx.universe);
    (*entry)["dmx"] = dmx;
}

bool ReadSavedInputs(const json& entry, SavedInputs* saved, std::string* error) {
    SavedInputs read;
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
            if (!start.is_number_integer() || start.get<long long>() < 1 || start.get<long long>() > kDmxSlots)
                return Fail("DMX start address (1 to 512)", error);
            read.dmx.startAddress = start.get<int>();
        }
        if (dmx.contains("universe")) {
            if (!dmx["universe"].is_string() || !ParseDmxUniverse(dmx["universe"].get<std::string>(), &read.dmx.universe))
                return Fail("DMX universe (\"artnet:1\", \"sacn:7\")", error);
            read.dmx.hasUniverse = true;
        }
    }
    *saved = read;
    return true;
}

void RestoreInputs(const SavedInputs& saved, InstanceInputs* inputs) {
    if (!saved.hasDmx) return;
    inputs->dmx = saved.dmx;
    inputs->dmx.frameNumber = 0;
}
