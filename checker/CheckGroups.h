// The check groups by name, and what the command line asks of them. Each
// group runs in a process of its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "checker/CheckReporter.h"

struct CheckOptions {
    std::string block;
    int frames = 120;
    int timeoutSeconds = 30;
    std::string screenshot;
    std::string json;
    std::string junit;
    std::vector<std::string> groups;  // --groups: only these (all when empty)
    bool maxSize = false;             // --max-size: the size sweep also renders 16384 x 16384
    int rounds = 50;                  // --rounds N: fuzz rounds
    std::uint32_t seed = 0;           // --seed S: the fuzz group's generator (the parent picks one when not given)
    bool seedGiven = false;
    bool floatTarget = false;         // --float-target: fuzz frames go to a 16-bit float target, checked for NaN and infinity
    std::string writeGolden;          // --write-golden FILE.png: the golden frame is saved there
    std::string golden;               // --golden FILE.png: the golden frame is compared with it
    int tolerance = 0;                // --tolerance T: the largest channel difference that still matches
    std::string values;               // --values FILE.json: the golden frame's values instead of the defaults
    std::string image;                // --image FILE: the picture image inputs get in the rendering, fuzz and golden groups
};

// Where the golden comparison's difference image goes: beside the JSON or
// JUnit report, or beside the golden image when there is no report.
std::string DifferenceImagePath(const CheckOptions& options);

// In the order they run.
const std::vector<std::string>& CheckGroupNames();

// Runs one group in this process.
void RunCheckGroup(const std::string& group, const CheckOptions& options, CheckReporter& reporter);
