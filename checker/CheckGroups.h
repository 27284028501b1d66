// The check groups, each run in a process of its own. A group reports every
// check the moment it is done, so what came before a crash is kept.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "checker/CheckReport.h"

struct CheckOptions {
    std::string block;
    int frames = 120;
    int timeoutSeconds = 30;
    std::string screenshot;
    std::string json;
    std::string junit;
};

// In the order they run.
const std::vector<std::string>& CheckGroupNames();

class CheckReporter {
public:
    explicit CheckReporter(std::FILE* out) : out_(out) {}
    void Add(CheckStatus status, const std::string& name, const std::string& reason = std::string());
    void Log(const std::string& message);

private:
    std::FILE* out_;
};

// Runs one group in this process.
void RunCheckGroup(const std::string& group, const CheckOptions& options, CheckReporter& reporter);
