// The check groups, each run in a process of its own. A group reports every
// check the moment it is done, so what came before a crash is kept.
#pragma once

#include <cstdint>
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
    std::vector<std::string> groups;  // --groups: only these (all when empty)
    bool maxSize = false;             // --max-size: the size sweep also renders 16384 x 16384
    int rounds = 50;                  // --rounds N: fuzz rounds
    std::uint32_t seed = 0;           // --seed S: the fuzz group's generator (the parent picks one when not given)
    bool seedGiven = false;
};

// In the order they run.
const std::vector<std::string>& CheckGroupNames();

class CheckReporter {
public:
    explicit CheckReporter(std::FILE* out) : out_(out) {}
    void Add(CheckStatus status, const std::string& name, const std::string& reason = std::string());
    void Log(const std::string& message);
    // A check about to run: a child that ends inside it is reported "during" it.
    void Begin(const std::string& name);
    // What the check begun last is doing, added to its failure if it ends the process.
    void Detail(const std::string& text);
    // The group's last line: it ran to its end, in this many seconds. A
    // child whose output lacks it ended some other way.
    void End(double seconds);

private:
    std::FILE* out_;
};

// The exit code of a group's child that could not do its work (no device,
// no output file): the checker's failure, not the block's.
constexpr int kCheckerCannotRun = 2;

// Runs one group in this process.
void RunCheckGroup(const std::string& group, const CheckOptions& options, CheckReporter& reporter);
