/*
 * Maps group names to check functions and runs one on request, timing it and passing block log
 * lines to the same reporter. The log callback reaches that reporter through a file-level pointer,
 * set only while a group runs, so runs in one process must not overlap. The table supplies both
 * the name list and the lookup.
 */
#include "checker/CheckGroups.h"

#include <algorithm>

#include <windows.h>

#include "block/BlockLog.h"
#include "platform/Utf8Files.h"
#include "checker/groups/Groups.h"

namespace {
CheckReporter* g_reporter = nullptr;

// Every line a block logs, from the moment the open sequence hands it the
// host's callback, reported as it comes: a crash later keeps it.
void ReportLogLine(const BlockLogLine& line, void*) {
    if (g_reporter) g_reporter->Log(line.text);
}

struct Group {
    const char* name;
    void (*run)(const CheckOptions&, CheckReporter&);
};
// In the order they run.
const Group kGroups[] = {{"exports", CheckExports},     {"open and instances", CheckOpen},
                         {"discovery", CheckDiscovery}, {"buffer contract", CheckBuffers},
                         {"values", CheckValues},       {"rendering", CheckRendering},
                         {"time", CheckTime},
                         {"resources", CheckResources}, {"log", CheckLog},
                         {"fuzz", CheckFuzz},           {"golden", CheckGolden}};
}  // namespace

const std::vector<std::string>& CheckGroupNames() {
    // Built once, on the first call. "exports" must stay first: the parent runs the front name
    // alone and starts the others only after it.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const Group& g : kGroups) all.push_back(g.name);
        return all;
    }();
    return names;
}

void RunCheckGroup(const std::string& group, const CheckOptions& options, CheckReporter& reporter) {
    LARGE_INTEGER start, end, frequency;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    g_reporter = &reporter;
    // The pointer is set before the listener and cleared after it, so a logged line finds the
    // reporter in place.
    TheBlockLog().SetListener(&ReportLogLine, nullptr);
    const Group* found = nullptr;
    for (const Group& g : kGroups)
        if (group == g.name) found = &g;
    if (found) found->run(options, reporter);
    else reporter.Add(CheckStatus::Fail, "known group", "there is no group \"" + group + "\"");
    TheBlockLog().SetListener(nullptr, nullptr);
    g_reporter = nullptr;
    QueryPerformanceCounter(&end);
    // Ticks over ticks per second: 5,000,000 at 10,000,000 gives 0.5 s. A group that ends the
    // process never gets here.
    reporter.End(static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart));
}

std::string DifferenceImagePath(const CheckOptions& options) {
    // With both reports given, the JSON path wins.
    const std::string& beside = !options.json.empty() ? options.json : !options.junit.empty() ? options.junit : options.golden;
    const std::size_t slash = options.golden.find_last_of("\\/");
    std::string stem = slash == std::string::npos ? options.golden : options.golden.substr(slash + 1);
    const std::size_t dot = stem.rfind('.');
    // Only the last extension goes: "a.b.png" gives "a.b", while ".png" stays whole.
    if (dot != std::string::npos && dot > 0) stem.erase(dot);
    const std::string folder = FolderOf(beside);
    return (folder.empty() ? std::string() : folder + "\\") + stem + "-difference.png";
}
