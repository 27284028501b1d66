// The results of a block check: one line per check, grouped, and the three
// ways they are reported (a summary for people, JSON and JUnit XML for CI).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class CheckStatus { Pass, Warn, Fail, Skip };

struct CheckItem {
    std::string group;
    std::string name;
    CheckStatus status = CheckStatus::Pass;
    std::string reason;  // one line
    double seconds = 0.0;  // how long its group took
    std::string values;    // a failure's values (a JSON object of value texts by id), to try them again
};

const char* StatusWord(CheckStatus status);
bool ParseStatusWord(const std::string& word, CheckStatus* status);

// One item as one line of text (tab-separated), and back: how a group's child
// process hands its results to the parent.
std::string EncodeItem(const CheckItem& item);
bool DecodeItem(const std::string& line, CheckItem* item);

struct CheckReport {
    std::string block;
    std::uint32_t seed = 0;  // the fuzz group's, printed and in the JSON so a run can be repeated
    std::vector<CheckItem> items;
    std::vector<std::string> log;  // what the block sent to the log callback
    // The first group's log: every group opens the block and logs it again,
    // so a later group's log is listed from where it stops repeating this.
    std::vector<std::string> openingLog;
    bool AnyFailed() const;
};

void WriteSummary(std::FILE* out, const CheckReport& report);
std::string ToJson(const CheckReport& report);
std::string ToJUnit(const CheckReport& report);
