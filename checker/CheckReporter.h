// How a group's child process reports: one line per check the moment it is
// done, so what came before a crash is kept.
#pragma once

#include <cstdio>
#include <string>

#include "checker/CheckReport.h"

class CheckReporter {
public:
    explicit CheckReporter(std::FILE* out) : out_(out) {}
    void Add(CheckStatus status, const std::string& name, const std::string& reason = std::string());
    void Log(const std::string& message);
    // Log lines reported so far.
    int Logged() const { return logged_; }
    // A check about to run: a child that ends inside it is reported "during" it.
    void Begin(const std::string& name);
    // What the check begun last is doing, added to its failure if it ends the
    // process; `values` (a JSON object of value texts by id) goes with the
    // failure into the report.
    void Detail(const std::string& text, const std::string& values = std::string());
    // The group's last line: it ran to its end, in this many seconds. A
    // child whose output lacks it ended some other way.
    void End(double seconds);

private:
    std::FILE* out_;
    int logged_ = 0;
};

// The exit code of a group's child that could not do its work (no device,
// no output file): the checker's failure, not the block's.
constexpr int kCheckerCannotRun = 2;

// Says why on stderr and ends the child with that code.
[[noreturn]] void ChildCannotRun(const std::string& why);
