// The cue list as JSON, as a session keeps it and a command carries it:
//   [{"name": "Fast", "fade": 1.0, "curve": "linear", "at": 0.4,
//     "values": [{"instance": 0, "property": "speed", "value": "0.9"},
//                {"instance": 0, "layer": "Main"}]}]
// "instance" is whatever number the caller names instances by (a session:
// the place among its instances; a command: the serial). "fade", "curve"
// and "at" may be left out (0, linear, no time).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cues/Cue.h"

nlohmann::json CuesToJson(const std::vector<Cue>& cues);
// False with `error` saying which cue and what is wrong; `cues` is then unchanged.
bool CuesFromJson(const nlohmann::json& list, std::vector<Cue>* cues, std::string* error);

// The same as text (what a SetCueList command carries).
std::string CuesToText(const std::vector<Cue>& cues);
bool CuesFromText(const std::string& text, std::vector<Cue>* cues, std::string* error);
