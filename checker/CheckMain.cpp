// tavrin-check: checks that a block keeps the contract the host relies on.
// Each group of checks runs in a child process (this program started again)
// under a watchdog, so a block that crashes or hangs fails that group and the
// report is still complete.
//
//   tavrin-check BLOCK.qvbdll [--frames N] [--timeout SECONDS] [--json FILE]
//                [--junit FILE] [--screenshot FILE.png] [--groups a,b,c]
//                [--max-size] [--rounds N] [--seed S] [--float-target]
//                [--write-golden FILE.png | --golden FILE.png [--tolerance T]]
//                [--values FILE.json] [--image FILE]
//
// Exit code: 0 no check failed, 1 a check failed, 2 the check could not run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>
#include <shellapi.h>

#include "video/VideoDecoder.h"
#include "block/BlockModule.h"
#include "platform/Utf8Files.h"
#include "checker/CheckGroups.h"
#include "checker/CheckReport.h"
#include "checker/ValuesFile.h"
#include "gfx/D3D11Renderer.h"
#include "gfx/PngFile.h"
#include "loading/LoadFailure.h"
#include "sources/ImageDecoding.h"
#include "platform/TextConversion.h"

namespace {
const char* const kUsage =
    "usage: tavrin-check BLOCK.qvbdll [--frames N] [--timeout SECONDS] [--json FILE] [--junit FILE]"
    " [--screenshot FILE.png] [--groups a,b,c] [--max-size] [--rounds N] [--seed S] [--float-target]"
    " [--write-golden FILE.png | --golden FILE.png [--tolerance T]] [--values FILE.json] [--image FILE]\n";

int CannotRun(const std::string& why) {
    std::fprintf(stderr, "tavrin-check: %s\n", why.c_str());
    return 2;
}

// In a child: a crash ends the process with the exception's code, which the
// parent reports; no debugger or crash dialog waits for anyone.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* e) {
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), e->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// The options that name a file.
const char* const kPathOptions[] = {"--screenshot", "--json", "--junit", "--golden", "--write-golden", "--values",
                                    "--image"};

const std::string* PathOption(const CheckOptions& o, const std::string& name) {
    const std::string* const paths[] = {&o.screenshot, &o.json, &o.junit, &o.golden, &o.writeGolden, &o.values,
                                        &o.image};
    for (std::size_t i = 0; i < sizeof paths / sizeof paths[0]; ++i)
        if (name == kPathOptions[i]) return paths[i];
    return nullptr;
}
std::string* PathOption(CheckOptions* o, const std::string& name) {
    return const_cast<std::string*>(PathOption(*o, name));
}

bool ParseArguments(int argc, char** argv, CheckOptions* o, std::string* group, std::string* out, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string* into) {
            if (i + 1 >= argc) {
                *error = arg + " needs a value";
                return false;
            }
            *into = argv[++i];
            return true;
        };
        std::string number;
        if (arg == "--frames" || arg == "--timeout") {
            if (!value(&number)) return false;
            char* end = nullptr;
            const long n = std::strtol(number.c_str(), &end, 10);
            if (*end || n < 1 || n > 100000) {
                *error = arg + " takes a whole number from 1 to 100000";
                return false;
            }
            (arg == "--frames" ? o->frames : o->timeoutSeconds) = static_cast<int>(n);
        } else if (arg == "--groups") {
            std::string list;
            if (!value(&list)) return false;
            std::size_t start = 0;
            while (start <= list.size()) {
                const std::size_t comma = std::min(list.find(',', start), list.size());
                const std::string name = list.substr(start, comma - start);
                const std::vector<std::string>& names = CheckGroupNames();
                if (std::find(names.begin(), names.end(), name) == names.end()) {
                    *error = "no group named \"" + name + "\" (the groups: " + JoinNames(names) + ")";
                    return false;
                }
                o->groups.push_back(name);
                start = comma + 1;
            }
        } else if (arg == "--rounds" || arg == "--seed") {
            if (!value(&number)) return false;
            char* end = nullptr;
            const unsigned long long n = std::strtoull(number.c_str(), &end, 10);
            const unsigned long long most = arg == "--rounds" ? 100000ull : 0xFFFFFFFFull;
            if (number.empty() || *end || n > most || (arg == "--rounds" && n < 1)) {
                *error = arg == "--rounds" ? "--rounds takes a whole number from 1 to 100000"
                                           : "--seed takes a whole number from 0 to 4294967295";
                return false;
            }
            if (arg == "--rounds") o->rounds = static_cast<int>(n);
            else {
                o->seed = static_cast<std::uint32_t>(n);
                o->seedGiven = true;
            }
        } else if (arg == "--tolerance") {
            if (!value(&number)) return false;
            char* end = nullptr;
            const long n = std::strtol(number.c_str(), &end, 10);
            if (number.empty() || *end || n < 0 || n > 255) {
                *error = "--tolerance takes a channel difference from 0 to 255";
                return false;
            }
            o->tolerance = static_cast<int>(n);
        } else if (arg == "--max-size") {
            o->maxSize = true;
        } else if (arg == "--float-target") {
            o->floatTarget = true;
        } else if (std::string* path = PathOption(o, arg)) {
            if (!value(path)) return false;
        } else if (arg == "--group") {
            if (!value(group)) return false;
        } else if (arg == "--out") {
            if (!value(out)) return false;
        } else if (!arg.empty() && arg[0] == '-') {
            *error = "unknown option " + arg;
            return false;
        } else if (o->block.empty()) {
            o->block = arg;
        } else {
            *error = "one block at a time (" + o->block + " and " + arg + ")";
            return false;
        }
    }
    if (o->block.empty()) *error = "no block named";
    else if (!o->golden.empty() && !o->writeGolden.empty()) *error = "--golden and --write-golden go one at a time";
    return error->empty();
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// How often a group's child is looked at, and how long it may take to start
// (Wine, a device) before its first report.
constexpr DWORD kGroupPollMs = 50;
constexpr DWORD kGroupStartLimitMs = 120000;
constexpr int kGroupStartAttempts = 5;
constexpr DWORD kGroupStartRetryMs = 400;

bool FileHasBytes(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExW(Utf8ToWide(path).c_str(), GetFileExInfoStandard, &data) &&
           (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0);
}

// One group's child process: started, then waited for under the watchdog.
struct GroupRun {
    std::string group;
    std::string file;
    PROCESS_INFORMATION process = {};
    bool started = false;
    DWORD startError = 0;
    DWORD startTicks = 0;
    // What watching it found: killed for taking too long (before its first
    // report or after), or ended with an exit code.
    bool late = false;
    bool neverStarted = false;
    DWORD exitCode = 0;
};

GroupRun StartGroup(const std::string& group, const CheckOptions& o) {
    GroupRun run;
    run.group = group;
    wchar_t exe[MAX_PATH] = {}, temp[MAX_PATH] = {}, file[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    GetTempPathW(MAX_PATH, temp);
    GetTempFileNameW(temp, L"tck", 0, file);
    run.file = WideToUtf8(file);
    std::string command = Quoted(WideToUtf8(exe)) + " " + Quoted(o.block) + " --group " + Quoted(group) + " --out " +
                          Quoted(run.file) + " --frames " + std::to_string(o.frames);
    // Everything a group reads of the options, passed on as it was given.
    for (const char* name : kPathOptions) {
        const std::string& path = *PathOption(o, name);
        if (!path.empty()) command += std::string(" ") + name + " " + Quoted(path);
    }
    if (o.maxSize) command += " --max-size";
    if (o.floatTarget) command += " --float-target";
    command += " --rounds " + std::to_string(o.rounds) + " --seed " + std::to_string(o.seed) + " --tolerance " +
               std::to_string(o.tolerance);
    std::wstring wideCommand = Utf8ToWide(command);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    run.startTicks = GetTickCount();
    // Under Wine on a loaded machine a process start now and then fails with
    // a transient error; a few tries a moment apart ride that out, and the
    // last error is kept to name a start that truly cannot happen.
    for (int attempt = 0; attempt < kGroupStartAttempts && !run.started; ++attempt) {
        if (attempt) Sleep(kGroupStartRetryMs);
        run.started = CreateProcessW(nullptr, &wideCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                     &run.process) != 0;
        if (!run.started) run.startError = GetLastError();
    }
    return run;
}

// Watches the children side by side until each has ended or been killed once
// its time is up: the limit is the block's and counts from a group's first
// report, so a busy machine that is slow to start nine processes at once does
// not make a healthy group look hung (starting has a limit of its own), and
// groups that hang together are killed together, not one limit after another.
void WatchGroups(std::vector<GroupRun*> runs, const CheckOptions& o) {
    const DWORD limit = static_cast<DWORD>(o.timeoutSeconds) * 1000;
    std::vector<DWORD> reported(runs.size(), 0);
    std::vector<bool> over(runs.size(), false);
    for (std::size_t i = 0; i < runs.size(); ++i) over[i] = !runs[i]->started;
    for (;;) {
        bool running = false;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (over[i]) continue;
            GroupRun& run = *runs[i];
            if (WaitForSingleObject(run.process.hProcess, 0) != WAIT_TIMEOUT) {
                GetExitCodeProcess(run.process.hProcess, &run.exitCode);
                over[i] = true;
                continue;
            }
            const DWORD now = GetTickCount();
            if (!reported[i] && FileHasBytes(run.file)) reported[i] = now;
            run.neverStarted = !reported[i];
            run.late = reported[i] ? now - reported[i] > limit : now - run.startTicks > kGroupStartLimitMs;
            if (run.late) {
                TerminateProcess(run.process.hProcess, 1);
                WaitForSingleObject(run.process.hProcess, 5000);
                over[i] = true;
                continue;
            }
            running = true;
        }
        if (!running) return;
        Sleep(kGroupPollMs);
    }
}

// Gathers what a watched child reported. False when the checker itself could
// not run the group.
bool FinishGroup(GroupRun& run, const CheckOptions& o, CheckReport* report) {
    std::string failure;
    const DWORD code = run.exitCode;
    bool checkerRan = true;
    if (!run.started) {
        std::fprintf(stderr, "tavrin-check: could not start the process for the group \"%s\" (error %lu)\n",
                     run.group.c_str(), static_cast<unsigned long>(run.startError));
        checkerRan = false;
    } else {
        if (run.late) {
            failure = run.neverStarted ? "did not start within " + std::to_string(kGroupStartLimitMs / 1000) + " s"
                                       : "no answer in " + std::to_string(o.timeoutSeconds) + " s";
        } else {
            char text[64];
            std::snprintf(text, sizeof text, "crashed with exception 0x%08lX", static_cast<unsigned long>(code));
            if (code >= 0xC0000000u) failure = text;
            else if (code == static_cast<DWORD>(kCheckerCannotRun)) checkerRan = false;
            else if (code != 0) failure = "ended with exit code " + std::to_string(code);
        }
        CloseHandle(run.process.hThread);
        CloseHandle(run.process.hProcess);
    }
    double seconds = (GetTickCount() - run.startTicks) / 1000.0;
    bool ended = false;
    std::string during;  // a check begun and not reported
    std::string detail;  // what it was doing
    std::string detailValues;
    std::string text;
    ReadWholeFile(run.file, &text, 256ull * 1024 * 1024);
    std::istringstream in(text);
    std::string line;
    const std::size_t first = report->items.size();
    std::vector<std::string> groupLog;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        CheckItem item;
        if (line.compare(0, 6, "begin\t") == 0) {
            during = line.substr(6);
            detail.clear();
            detailValues.clear();
        } else if (line.compare(0, 7, "detail\t") == 0) {
            if (DecodeItem(line.substr(7), &item)) {
                detail = item.reason;
                detailValues = item.name;
            }
        } else if (line.compare(0, 4, "end\t") == 0) {
            // The group's own time: the parent collects groups one after another.
            ended = true;
            seconds = std::atof(line.c_str() + 4);
        } else if (line.compare(0, 4, "log\t") == 0) {
            if (DecodeItem(line.substr(4), &item)) groupLog.push_back(item.reason);
        } else if (DecodeItem(line, &item)) {
            if (item.name == during) during.clear();
            item.group = run.group;
            if (item.status == CheckStatus::Fail) item.values = detailValues;
            report->items.push_back(item);
        }
    }
    DeleteFileW(Utf8ToWide(run.file).c_str());
    std::size_t repeated = 0;
    if (report->openingLog.empty()) {
        report->openingLog = groupLog;
    } else {
        while (repeated < groupLog.size() && repeated < report->openingLog.size() &&
               groupLog[repeated] == report->openingLog[repeated])
            ++repeated;
    }
    report->log.insert(report->log.end(), groupLog.begin() + static_cast<std::ptrdiff_t>(repeated), groupLog.end());
    if (!checkerRan) return false;
    if (failure.empty() && !ended) {
        // A block that ends the process: the group must not pass by vanishing.
        const std::string last = report->items.size() > first ? report->items.back().name : std::string();
        failure = "ended the process with exit code " + std::to_string(code) +
                  (!during.empty() ? std::string()
                   : last.empty()  ? std::string(" before its first check")
                                   : " after '" + last + "'");
    }
    if (!failure.empty() && !during.empty())
        failure += " during '" + during + "'" + (detail.empty() ? std::string() : " with " + detail);
    if (!failure.empty()) {
        CheckItem item;
        item.group = run.group;
        item.name = "ran to the end";
        item.status = CheckStatus::Fail;
        item.reason = failure;
        if (!during.empty()) item.values = detailValues;
        report->items.push_back(item);
    }
    for (std::size_t i = first; i < report->items.size(); ++i) report->items[i].seconds = seconds;
    return true;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    std::FILE* f = OpenUtf8File(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// A file the user names must be writable before minutes are spent checking.
bool Writable(const std::string& path) {
    if (path.empty()) return true;
    std::FILE* f = OpenUtf8File(path, "ab");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool HasBlockExports(const std::string& path, std::string* why) {
    if (GetFileAttributesW(Utf8ToWide(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
        *why = "cannot open " + path + ": no such file";
        return false;
    }
    // Even a look at the exports faults inside the loader when a directory points outside the image.
    const std::string damaged = FileDirectoryProblem(path);
    if (!damaged.empty()) {
        *why = path + ": " + damaged;
        return false;
    }
    HMODULE library = LoadLibraryExW(Utf8ToWide(path).c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (!library) {
        *why = path + " is not a library Windows can load";
        return false;
    }
    bool any = false;
    for (int i = 0; i < kBlockEntryPointCount && !any; ++i)
        any = GetProcAddress(library, kBlockEntryPointNames[i]) != nullptr;
    FreeLibrary(library);
    if (!any) *why = path + " exports none of the block entry points: it is not a block";
    return any;
}
// The arguments as UTF-8, whatever script their paths are in: main's own are
// in the ANSI code page.
std::vector<std::string> Utf8Arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(WideToUtf8(wide[i]));
    LocalFree(wide);
    return arguments;
}
}  // namespace

int main(int, char**) {
    std::vector<std::string> utf8Arguments = Utf8Arguments();
    std::vector<char*> argvUtf8;
    for (std::string& argument : utf8Arguments) argvUtf8.push_back(&argument[0]);
    const int argc = static_cast<int>(argvUtf8.size());
    char** argv = argvUtf8.data();
    CheckOptions options;
    std::string group, out, error;
    if (!ParseArguments(argc, argv, &options, &group, &out, &error)) {
        std::fprintf(stderr, "tavrin-check: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (!group.empty()) {
        SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
        SetUnhandledExceptionFilter(EndOnCrash);
        std::FILE* f = OpenUtf8File(out, "w");
        if (!f) return CannotRun("cannot write " + out);
        CheckReporter reporter(f);
        // The parent's time limit counts from here: the process is up.
        std::fprintf(f, "up\n");
        std::fflush(f);
        RunCheckGroup(group, options, reporter);
        std::fclose(f);
        return 0;
    }

    std::string why;
    if (!HasBlockExports(options.block, &why)) return CannotRun(why);
    for (const std::string* path : {&options.json, &options.junit, &options.screenshot, &options.writeGolden})
        if (!Writable(*path)) return CannotRun("cannot write " + *path);
    // What the golden group reads is the user's to mend before any group runs.
    std::vector<std::uint32_t> golden;
    unsigned goldenWidth = 0, goldenHeight = 0;
    if (!options.golden.empty() && !ReadPng(options.golden, &golden, &goldenWidth, &goldenHeight))
        return CannotRun("cannot read the golden image " + options.golden + " (a PNG file is needed)");
    SavedInstance values;
    if (!options.values.empty() && !ReadValuesFile(options.values, &values, &why)) return CannotRun(why);
    if (!options.image.empty() && IsVideoPath(options.image)) {
        VideoInfo info;
        if (!MakeVideoDecoder(options.image)->Open(options.image, &info, &why))
            return CannotRun("cannot read the video for --image: " + why);
    } else if (!options.image.empty()) {
        const DecodedImage picture = DecodeImageFile(options.image, false);
        if (!picture.ok()) return CannotRun("cannot read the picture for --image: " + picture.problem);
    }
    {
        HWND window = CreateWindowExA(0, "STATIC", "tavrin-check", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
        D3D11Renderer renderer;
        const bool device = renderer.Create(64, 64, window);
        renderer.Release();
        DestroyWindow(window);
        if (!device) return CannotRun("no Direct3D 11 device (feature level 11_0) could be made");
    }

    if (!options.seedGiven) {
        // A new seed every run, always reported, so any run can be repeated.
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        options.seed = static_cast<std::uint32_t>(now.QuadPart ^ (now.QuadPart >> 32) ^ GetCurrentProcessId());
    }
    CheckReport report;
    report.block = options.block;
    report.seed = options.seed;
    // The exports decide whether anything else can run; the other groups are
    // independent of each other and run side by side.
    const std::vector<std::string>& all = CheckGroupNames();
    auto chosen = [&](const std::string& name) {
        return options.groups.empty() || std::find(options.groups.begin(), options.groups.end(), name) != options.groups.end();
    };
    std::vector<std::string> names;
    for (const std::string& name : all)
        if (chosen(name) || name == all.front()) names.push_back(name);
    GroupRun exports = StartGroup(names.front(), options);
    WatchGroups({&exports}, options);
    if (!FinishGroup(exports, options, &report)) return CannotRun("the group \"exports\" could not run");
    bool canOpen = true;
    for (const CheckItem& i : report.items)
        if (i.name == "required exports" && i.status == CheckStatus::Fail) canOpen = false;
    // Asked for or not, the exports decide whether the rest can run; they are
    // reported only when asked for.
    if (!chosen(all.front())) report.items.clear();
    std::vector<GroupRun> runs;
    const bool goldenAsked = !options.golden.empty() || !options.writeGolden.empty();
    for (std::size_t g = 1; g < names.size() && canOpen; ++g) {
        if (names[g] == "golden" && !goldenAsked) continue;  // reported as skipped below, without a process
        runs.push_back(StartGroup(names[g], options));
    }
    std::vector<GroupRun*> watched;
    for (GroupRun& run : runs) watched.push_back(&run);
    WatchGroups(watched, options);
    bool checkerRan = true;
    for (GroupRun& run : runs) checkerRan = FinishGroup(run, options, &report) && checkerRan;
    if (!checkerRan) return CannotRun("a group could not run");
    for (std::size_t g = 1; g < names.size(); ++g) {
        const bool unasked = names[g] == "golden" && !goldenAsked;
        if (canOpen && !unasked) continue;
        CheckItem item;
        item.group = names[g];
        item.name = unasked && canOpen ? "golden image" : "skipped";
        item.status = CheckStatus::Skip;
        item.reason = canOpen ? "neither --golden nor --write-golden was given" : "the block lacks a required export";
        report.items.push_back(item);
    }
    WriteSummary(stdout, report);
    if (!options.json.empty() && !WriteTextFile(options.json, ToJson(report))) return CannotRun("cannot write " + options.json);
    if (!options.junit.empty() && !WriteTextFile(options.junit, ToJUnit(report)))
        return CannotRun("cannot write " + options.junit);
    return report.AnyFailed() ? 1 : 0;
}
