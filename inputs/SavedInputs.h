// An instance's inputs as a session keeps them, inside its entry:
//   "dmx": {"control": true, "startAddress": 17, "universe": "artnet:1"}
// An entry without them opens with what a new instance gets.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "inputs/InstanceInputs.h"

struct SavedInputs {
    bool hasDmx = false;
    DmxInstanceSettings dmx;
};

SavedInputs SaveInputs(const InstanceInputs& inputs);
// Adds the inputs' members to an instance entry.
void WriteSavedInputs(const SavedInputs& saved, nlohmann::json* entry);
// Reads them from an instance entry; false with `error` naming what is wrong.
bool ReadSavedInputs(const nlohmann::json& entry, SavedInputs* saved, std::string* error);
// Gives an instance's record what the session kept of it.
void RestoreInputs(const SavedInputs& saved, InstanceInputs* inputs);
