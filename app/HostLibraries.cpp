// Loading block libraries, making and ending their instances_, reload on
// rebuild, and taking back what was loaded.
#include "app/HostLibraries.h"

#include <algorithm>
#include <cstdio>

#include <windows.h>

#include "app/CommandLine.h"
#include "block/BlockApi.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "block/SavedValues.h"
#include "block/ValuePump.h"
#include "gfx/D3D11Renderer.h"
#include "inputs/HostInputs.h"
#include "inputs/InputDrivers.h"
#include "loading/BlockFileCopy.h"
#include "loading/FileIdentity.h"
#include "loading/LoadFailure.h"
#include "platform/Stalls.h"
#include "undo/UndoHistory.h"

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

HostLibraries::HostLibraries(D3D11Renderer* const& renderer, HostInputs& inputs, UndoHistory& history,
                             GeneratedArrayValues& generated)
    : renderer_(renderer), inputs_(inputs), history_(history), generated_(generated) {}

BlockModule* HostLibraries::ModuleWithPath(const std::string& path) const {
    for (BlockModule* module : modules_)
        if (module->path == path) return module;
    return nullptr;
}

BlockModule* HostLibraries::OpenLibrary(const std::string& path, bool isolated, const std::string& copy,
                                  bool keepFaulted) {
    auto* module = new BlockModule();
    module->isolated = isolated;
    module->fileIdentity = IdentifyFile(path);
    module->loadedStamp = StampFile(path);
    module->seenStamp = module->loadedStamp;
    if (module->Open(path.c_str(), renderer_ ? renderer_->device : nullptr, renderer_ ? renderer_->context : nullptr,
                     copy.empty() ? nullptr : copy.c_str()))
        return module;
    loadFailure_ = module->openFailure;
    if (module->faulted && keepFaulted) {
        // Kept, so its line says what happened and the path opens a fresh copy next time.
        modules_.push_back(module);
    } else {
        module->Destroy();
    }
    return nullptr;
}

bool HostLibraries::Load(const char* path, bool isolated) {
    loadFailure_.clear();
    // One file is one library, however its path is spelled: the loader
    // would hand back the same module, and a second MorvaneCreate on it would
    // reset the block under the first library's instances.
    const FileIdentity identity = IdentifyFile(path);
    bool faultedBefore = false;
    for (BlockModule* module : modules_) {
        const bool same = identity.known ? module->fileIdentity == identity : module->path == path;
        // The same file in-process and in a process of its own are two libraries.
        if (!same || module->isolated != isolated) continue;
        if (module->faulted) {
            faultedBefore = true;
            continue;
        }
        if (BlockInstance* instance = MakeInstance(*module)) instances_.push_back(instance);
        return true;
    }
    // Windows would hand back the faulted module for the same file: a fresh
    // copy of it is a library of its own, with its own instances.
    // A watched library runs from a copy too, so the linker can write the original.
    std::string copy;
    if (faultedBefore || watch_) {
        copy = CopyBlockFile(path);
        if (copy.empty()) {
            loadFailure_ = "A fresh copy of the block could not be made in the temporary folder.";
            return false;
        }
    }
    BlockModule* module = OpenLibrary(path, isolated, copy, true);
    if (!module) return false;
    if (BlockInstance* instance = MakeInstance(*module)) instances_.push_back(instance);
    modules_.push_back(module);
    return true;
}

bool HostLibraries::Reload(std::size_t index, bool keepValues) {
    loadFailure_.clear();
    if (index >= modules_.size()) return false;
    BlockModule* old = modules_[index];
    const std::string copy = CopyBlockFile(old->path);
    if (copy.empty()) {
        loadFailure_ = "A copy of the new build could not be made in the temporary folder.";
        return false;
    }
    // A new build that faults while opening is not kept: the old one runs on.
    BlockModule* fresh = OpenLibrary(old->path, old->isolated, copy, false);
    if (!fresh) return false;
    // Every instance is made anew before any old one is let go: a build that
    // cannot make them all leaves the old one running.
    std::vector<BlockInstance*> made;
    for (BlockInstance* instance : instances_) {
        if (instance->owner != old) continue;
        BlockInstance* replacement = fresh->CreateInstance();
        if (replacement) {
            made.push_back(replacement);
            if (keepValues) {
                replacement->reloadLine = ReloadLine(RestoreSavedValues(*replacement, SaveChangedValues(*instance)));
                SendRestoredValues(*replacement, generated_);
            } else {
                replacement->reloadLine = ReloadLine(0) + ", with the block's own values";
            }
        }
        if (!replacement || fresh->faulted) {
            loadFailure_ = fresh->faulted ? fresh->faultLine : "MorvaneInitialiseQVB returned 0: the new build made no document.";
            fresh->EndInstances();
            fresh->Destroy();
            return false;
        }
    }
    // Each new instance takes over its predecessor's place and inputs.
    std::size_t next = 0;
    for (BlockInstance*& instance : instances_) {
        if (instance->owner != old) continue;
        BlockInstance* replacement = made[next++];
        replacement->inputs = instance->inputs;
        instance->inputs = nullptr;
        // The new build made new property objects.
        if (replacement->inputs) UnresolveInputs(*replacement->inputs);
        old->EndInstance(instance);
        instance = replacement;
    }
    old->Destroy();  // MorvaneRelease, unless the old build had faulted
    modules_[index] = fresh;
    return true;
}

void HostLibraries::ReloadFaultedWithoutValues() {
    for (std::size_t i = 0; i < modules_.size(); ++i)
        if (modules_[i]->faulted && modules_[i]->faultedRestoring) Reload(i, false);
}

std::string HostLibraries::ReloadAll() {
    std::string failures;
    for (std::size_t i = 0; i < modules_.size(); ++i) {
        if (Reload(i)) continue;
        failures += BlockLoadFailureText(modules_[i]->path, loadFailure_) + "\n\n";
    }
    return failures;
}

void HostLibraries::PollWatchedFiles() {
    if (!watch_) return;
    const std::uint64_t now = GetTickCount64();
    if (now - lastWatchPollMs_ < kWatchPollMs) return;
    lastWatchPollMs_ = now;
    for (std::size_t i = 0; i < modules_.size(); ++i) {
        BlockModule& module = *modules_[i];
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
        StallTimer stall;
        if (!Reload(i)) {
            module.loadedStamp = stamp;
            module.noticeLine = "The new build did not load; the one before runs on. " +
                               (loadFailure_.empty() ? std::string("The block refused to open.") : loadFailure_);
        }
    }
}

bool HostLibraries::Remove(BlockInstance* instance) {
    const auto at = std::find(instances_.begin(), instances_.end(), instance);
    if (at == instances_.end()) return false;
    instances_.erase(at);
    BlockModule& module = *instance->owner;
    auto release = [&] {
        if (!module.api.MorvaneReleaseQVBInstance) return;
        instance->MakeCurrent();  // like every call about one instance
        BLOCK_CALL(module.api, MorvaneReleaseQVBInstance)(instance->documentHandle);
    };
    module.Guarded(release);
    EndInstance(instance);
    return true;
}

bool HostLibraries::Add(BlockModule* module) {
    if (std::find(modules_.begin(), modules_.end(), module) == modules_.end() || module->faulted) return false;
    BlockInstance* instance = MakeInstance(*module);
    if (instance) instances_.push_back(instance);
    return instance != nullptr;
}

bool HostLibraries::Unload(BlockModule* module) {
    const auto at = std::find(modules_.begin(), modules_.end(), module);
    if (at == modules_.end()) return false;
    for (std::size_t i = instances_.size(); i-- > 0;) {
        if (instances_[i]->owner != module) continue;
        BlockInstance* instance = instances_[i];
        instances_.erase(instances_.begin() + static_cast<std::ptrdiff_t>(i));
        EndInstance(instance);
    }
    modules_.erase(at);
    module->Destroy();  // MorvaneRelease, unless it faulted; the DLL stays mapped
    return true;
}

bool HostLibraries::ResetValues(BlockInstance* instance) {
    if (std::find(instances_.begin(), instances_.end(), instance) == instances_.end()) return false;
    for (VornalExposedProperty* p : instance->properties) ApplySavedValueText(*p, p->discoveredText);
    if (instance->layerProperty) ApplySavedValueText(*instance->layerProperty, instance->layerProperty->discoveredText);
    return true;
}

BlockInstance* HostLibraries::MakeInstance(BlockModule& module) {
    BlockInstance* instance = module.CreateInstance();
    if (instance) instance->inputs = inputs_.MakeRecord();
    return instance;
}

void HostLibraries::EndInstance(BlockInstance* instance) {
    if (instance->inputs) history_.ForgetInstance(instance->inputs->serial);
    delete instance->inputs;
    instance->inputs = nullptr;
    instance->owner->EndInstance(instance);
}

void HostLibraries::DestroyInstances() {
    for (BlockInstance* instance : instances_) EndInstance(instance);
    std::vector<BlockInstance*>().swap(instances_);
}

void HostLibraries::DestroyModules() {
    for (BlockModule* module : modules_) module->Destroy();
    std::vector<BlockModule*>().swap(modules_);
}
