// What one output window is asked to be, as sessions and commands carry it:
//   {"show": 0, "monitor": 2, "fit": "fit"}
// "show" is an instance's number (from 0, in tile order), "tiles" or
// "testcard"; "monitor" a number as the Outputs window lists monitors (from
// 1); "fit" one of "fit", "fill", "stretch", "1:1"; "outputSize": true has the
// host's output size follow the monitor's.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "outputs/OutputPlacement.h"

struct OutputSettings {
    OutputTarget::Kind show = OutputTarget::Kind::Instance;
    int instance = 0;
    int monitor = 1;
    OutputFit fit = OutputFit::Fit;
    bool outputSize = false;
};
bool operator==(const OutputSettings& a, const OutputSettings& b);
inline bool operator!=(const OutputSettings& a, const OutputSettings& b) { return !(a == b); }

OutputSettings OutputFromTarget(const OutputTarget& target);
// "0", "tiles", "testcard": what --output and the Outputs window call it.
std::string OutputShowText(const OutputSettings& settings);

nlohmann::json OutputsToJson(const std::vector<OutputSettings>& outputs);
// False with `why` for anything but a list of outputs as above (at most kMostOutputs).
bool OutputsFromJson(const nlohmann::json& list, std::vector<OutputSettings>* outputs, std::string* why);
std::string OutputsToText(const std::vector<OutputSettings>& outputs);
bool OutputsFromText(const std::string& text, std::vector<OutputSettings>* outputs, std::string* why);

// More windows than any machine has monitors for, and few enough that a
// session cannot ask for thousands of swap chains.
constexpr std::size_t kMostOutputs = 16;
