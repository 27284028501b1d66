// Reload on rebuild: a new build of a library is opened from a fresh copy of
// its file before the old one is let go, and every instance moves over with
// what the user changed.
#include <cstdio>

#include <windows.h>

#include "app/CommandLine.h"
#include "app/HostApp.h"
#include "loading/BlockFileCopy.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "loading/FileIdentity.h"
#include "loading/LoadFailure.h"
#include "block/SavedValues.h"
#include "block/ValuePump.h"
#include "gfx/D3D11Renderer.h"

namespace {
constexpr std::uint64_t kWatchPollMs = 100;
constexpr std::uint64_t kSettleMs = 300;

std::string ReloadLine(int notRestored) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[96];
    std::snprintf(text, sizeof text, "Reloaded %02u:%02u:%02u", now.wHour, now.wMinute, now.wSecond);
    std::string line = text;
    if (notRestored > 0)
        line += ", " + std::to_string(notRestored) + (notRestored == 1 ? " value not restored" : " values not restored");
    return line;
}
}  // namespace

void HostApp::SetWatch(bool on) { watch = on; }

bool HostApp::ReloadLibrary(std::size_t index, bool keepValues) {
    loadFailure.clear();
    if (index >= modules.size()) return false;
    BlockModule* old = modules[index];
    const std::string copy = CopyBlockFile(old->path);
    if (copy.empty()) {
        loadFailure = "A copy of the new build could not be made in the temporary folder.";
        return false;
    }
    // A new build that faults while opening is not kept: the old one runs on.
    BlockModule* fresh = OpenLibrary(old->path, old->isolated, copy, false);
    if (!fresh) return false;
    // Every instance is made anew before any old one is let go: a build that
    // cannot make them all leaves the old one running.
    std::vector<BlockInstance*> made;
    for (BlockInstance* instance : instances) {
        if (instance->owner != old) continue;
        BlockInstance* replacement = fresh->CreateInstance();
        if (replacement) {
            made.push_back(replacement);
            if (keepValues) {
                replacement->reloadLine = ReloadLine(RestoreSavedValues(*replacement, SaveChangedValues(*instance)));
                SendRestoredValues(*replacement, generatedValues);
            } else {
                replacement->reloadLine = ReloadLine(0) + ", with the block's own values";
            }
        }
        if (!replacement || fresh->faulted) {
            loadFailure = fresh->faulted ? fresh->faultLine : "MorvaneInitialiseQVB returned 0: the new build made no document.";
            fresh->EndInstances();
            fresh->Destroy();
            return false;
        }
    }
    // Each new instance takes over its predecessor's place and inputs.
    std::size_t next = 0;
    for (BlockInstance*& instance : instances) {
        if (instance->owner != old) continue;
        BlockInstance* replacement = made[next++];
        replacement->inputs = instance->inputs;
        instance->inputs = nullptr;
        // The new build made new property objects.
        if (replacement->inputs) replacement->inputs->automation.Unresolve();
        old->EndInstance(instance);
        instance = replacement;
    }
    old->Destroy();  // MorvaneRelease, unless the old build had faulted
    modules[index] = fresh;
    return true;
}

void HostApp::ReloadWithoutSavedValues() {
    for (std::size_t i = 0; i < modules.size(); ++i)
        if (modules[i]->faulted && modules[i]->faultedRestoring) ReloadLibrary(i, false);
}

std::string HostApp::ReloadAll() {
    std::string failures;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        if (ReloadLibrary(i)) continue;
        failures += BlockLoadFailureText(modules[i]->path, loadFailure) + "\n\n";
    }
    return failures;
}

void HostApp::PollWatchedFiles() {
    if (!watch) return;
    const std::uint64_t now = GetTickCount64();
    if (now - lastWatchPollMs < kWatchPollMs) return;
    lastWatchPollMs = now;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        BlockModule& module = *modules[i];
        const FileStamp stamp = StampFile(module.path);
        if (!stamp.known || stamp == module.loadedStamp) continue;
        // Linkers write in steps: wait until the file has stood still.
        if (stamp != module.seenStamp) {
            module.seenStamp = stamp;
            module.seenSinceMs = now;
            continue;
        }
        if (now - module.seenSinceMs < kSettleMs || !FileReadable(module.path)) continue;
        // GNU ld empties its output early and writes it over most of a
        // second: until the file is a whole DLL, the build is still going.
        if (!FileIsWholePeImage(module.path)) {
            module.noticeLine = "A new build is being written: Tavrin takes it when the file is a whole DLL.";
            continue;
        }
        // Said in the library's line and its instance windows, never in a box
        // that would stop every tile; the next change is tried again.
        if (!ReloadLibrary(i)) {
            module.loadedStamp = stamp;
            module.noticeLine = "The new build did not load; the one before runs on. " +
                               (loadFailure.empty() ? std::string("The block refused to open.") : loadFailure);
        }
    }
}
