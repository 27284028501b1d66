// The block libraries Tavrin has open and every instance of them, in tile
// order: loading, reload on rebuild, adding, removing and unloading. The
// only writer of both lists; everything else reads them and posts commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class BlockInstance;
class BlockModule;
class D3D11Renderer;
class GeneratedArrayValues;
class HostInputs;
class UndoHistory;

class HostLibraries {
public:
    // Libraries open on the device `renderer` holds at the time (a new one after a loss).
    HostLibraries(D3D11Renderer* const& renderer, HostInputs& inputs, UndoHistory& history,
                  GeneratedArrayValues& generated);
    HostLibraries(const HostLibraries&) = delete;
    HostLibraries& operator=(const HostLibraries&) = delete;

    const std::vector<BlockModule*>& Modules() const { return modules_; }
    const std::vector<BlockInstance*>& Instances() const { return instances_; }
    BlockModule* ModuleWithPath(const std::string& path) const;
    // Why the last load or reload failed, when it knows more than that it did.
    const std::string& LoadFailure() const { return loadFailure_; }

    // One more instance of the library at `path` (a library already open
    // from the same file, or a new one); isolated: in a process of its own.
    bool Load(const char* path, bool isolated);
    // Opens a new build of library `index` from a fresh copy, then moves every
    // instance over with the values the user changed, its layer and its
    // inputs. False when the new build does not open: the old one keeps
    // running, and LoadFailure says why. Without `keepValues` the new
    // instances keep only their layer-less defaults and inputs.
    bool Reload(std::size_t index, bool keepValues = true);
    // Every library that faulted while its saved values were restored, reloaded without them.
    void ReloadFaultedWithoutValues();
    // Every library; the failures' texts, one per library, or empty.
    std::string ReloadAll();

    // Reload on rebuild: watched libraries run from copies, and a change to
    // the original file is taken once the file has been still for 300 ms.
    void SetWatch(bool on) { watch_ = on; }
    bool Watching() const { return watch_; }
    void PollWatchedFiles();

    // A removed instance's document is released (MorvaneReleaseQVBInstance);
    // an unloaded library's instances go, then MorvaneRelease, and its DLL
    // stays mapped (a block's threads may still run in it). Reset gives every
    // value back the block's own, as discovery found it.
    bool Remove(BlockInstance* instance);
    bool Add(BlockModule* module);
    bool Unload(BlockModule* module);
    bool ResetValues(BlockInstance* instance);

    // Every instance, then (separately, as shutdown orders them) every library.
    void DestroyInstances();
    void DestroyModules();

private:
    // The one way a library is set up: loaded from `copy` when given (the
    // watch, a reload, a faulted file), opened, and known by its file. Null
    // with the load failure when it does not open; with `keepFaulted`, a
    // library that faulted while opening is kept, so its line says what happened.
    BlockModule* OpenLibrary(const std::string& path, bool isolated, const std::string& copy, bool keepFaulted);
    // The one way an instance is made and ended: with its inputs record.
    BlockInstance* MakeInstance(BlockModule& module);
    void EndInstance(BlockInstance* instance);

    D3D11Renderer* const& renderer_;
    HostInputs& inputs_;
    UndoHistory& history_;
    GeneratedArrayValues& generated_;
    std::vector<BlockModule*> modules_;
    std::vector<BlockInstance*> instances_;
    std::string loadFailure_;
    bool watch_ = false;
    std::uint64_t lastWatchPollMs_ = 0;
};
