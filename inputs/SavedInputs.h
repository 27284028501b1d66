// An instance's inputs as a session keeps them, inside its entry:
//   "dmx": {"control": true, "startAddress": 17, "universe": "artnet:1"},
//   "images": [{"property": "portal", "source": "file", "path": "shots\\a.png",
//               "fit": false, "eightBit": false},
//              {"property": "mask", "source": "pattern", "pattern": "grid", "width": 0, "height": 0},
//              {"property": "plate", "source": "sequence", "path": "shot_0001.png", "rate": 30,
//               "offset": 0, "eightBit": false},
//              {"property": "feedback", "source": "instance", "instance": 0}],
//   "automation": [{"property": "level", "on": true, "shape": "sine", "rate": 0.25,
//                   "rateIn": "hz", "phase": 0, "centre": 0.5, "depth": 1, "seed": 1,
//                   "component": -1}],
//   ("rateIn" is "hz", "loop", "beat" or "bar"; "perLoop": true, which older
//   sessions hold, reads as "loop")
//   "audio": [{"property": "speed", "source": "level", "gain": 1.0, "attack": 0.0,
//              "release": 0.0, "low": 0.0, "high": 1.0, "on": true, "component": -1}]
//   (every audio member but "property" and "source" may be left out: gain 1,
//   no smoothing, the property's whole range, on, every component)
// An input that follows another instance names it by its place among the
// session's instances (blocks in order, each block's instances in order).
// An entry without them opens with what a new instance gets. A relative
// picture path is read against the session file's folder, as block paths are.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "audio/AudioMapping.h"
#include "automation/InstanceAutomation.h"
#include "dmx/DmxInstanceSettings.h"
#include "sources/ImageSourceSettings.h"

struct InstanceInputs;

struct SavedImageInput {
    std::string propertyId;
    ImageSourceSettings settings;
};

struct SavedInputs {
    bool hasDmx = false;
    DmxInstanceSettings dmx;
    std::vector<SavedImageInput> images;  // inputs on the test colour are left out
    std::vector<PropertyAutomation> automation;
    std::vector<PropertyAudio> audio;
};

// What a session keeps of an instance's inputs, and back (SavedInputs.cpp).
SavedInputs SaveInputs(const InstanceInputs& inputs);
// Gives an instance's record what the session kept of it.
void RestoreInputs(const SavedInputs& saved, InstanceInputs* inputs);
// Their JSON, which needs no device or window (SavedInputsJson.cpp).
// Adds the inputs' members to an instance entry.
void WriteSavedInputs(const SavedInputs& saved, nlohmann::json* entry);
// One entry as a session keeps it inside "images", "automation" or "audio",
// as JSON text: what a command that sets it carries. An image input that
// shows another instance names it by `instancePlace`.
std::string ImageInputEntryText(const SavedImageInput& input);
std::string AutomationEntryText(const PropertyAutomation& automation);
std::string AudioEntryText(const PropertyAudio& audio);
// Reads them from an instance entry; false with `error` naming what is wrong.
bool ReadSavedInputs(const nlohmann::json& entry, const std::string& sessionFolder, SavedInputs* saved,
                     std::string* error);
