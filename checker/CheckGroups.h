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
};

// In the order they run.
const std::vector<std::string>& CheckGroupNames();

// Runs one group in this process.
void RunCheckGroup(const std::string& group, const CheckOptions& options, CheckReporter& reporter);
