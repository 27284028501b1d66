// Removing, adding and unloading what was loaded, and going back to the
// block's own values: the way back from a set-up that went wrong.
#include <algorithm>

#include "app/HostApp.h"
#include "block/BlockApi.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "block/SavedValues.h"

// Only queues the request. The pointer is a BlockInstance or a BlockModule depending on the
// change, and the two must match, as ApplyAskedChanges casts it unchecked.
void HostApp::Ask(Change change, void* what) { asked_.push_back({change, what}); }

void HostApp::ApplyAskedChanges() {
    if (asked_.empty()) return;
    // Taken in order; whatever an earlier change took away is skipped.
    const std::vector<AskedChange> asked = std::move(asked_);
    // Requests made while these are being applied land in the emptied list and wait for the next
    // call.
    asked_.clear();
    for (const AskedChange& a : asked) {
        switch (a.change) {
            case Change::RemoveInstance: RemoveInstance(static_cast<BlockInstance*>(a.what)); break;
            case Change::AddInstance: AddInstance(static_cast<BlockModule*>(a.what)); break;
            case Change::UnloadLibrary: UnloadLibrary(static_cast<BlockModule*>(a.what)); break;
            case Change::ResetValues: ResetToBlockValues(static_cast<BlockInstance*>(a.what)); break;
            case Change::ReloadWithoutValues: {
                // The pointer is only compared, not followed, until it is found among the loaded
                // modules; ReloadLibrary wants its index.
                const auto at = std::find(modules.begin(), modules.end(), static_cast<BlockModule*>(a.what));
                if (at != modules.end()) ReloadLibrary(static_cast<std::size_t>(at - modules.begin()), false);
                break;
            }
        }
    }
}

// An instance no longer in the list is ignored, so asking twice to remove the same one is harmless
// the second time.
void HostApp::RemoveInstance(BlockInstance* instance) {
    const auto at = std::find(instances.begin(), instances.end(), instance);
    if (at == instances.end()) return;
    instances.erase(at);
    BlockModule& module = *instance->owner;
    auto release = [&] {
        if (!module.api.MorvaneReleaseQVBInstance) return;
        instance->MakeCurrent();  // like every call about one instance
        BLOCK_CALL(module.api, MorvaneReleaseQVBInstance)(instance->documentHandle);
    };
    // The library's release call needs the instance's document handle, so it runs before
    // EndInstance, and under the guard because it enters block code.
    module.Guarded(release);
    EndInstance(instance);
    if (soloInstance >= static_cast<int>(instances.size())) soloInstance = -1;
}

// Refuses a module that is no longer loaded or has stopped. The lookup comes first, so a stale
// pointer is not followed.
bool HostApp::AddInstance(BlockModule* module) {
    if (std::find(modules.begin(), modules.end(), module) == modules.end() || module->faulted) return false;
    BlockInstance* instance = MakeInstance(*module);
    if (instance) instances.push_back(instance);
    return instance != nullptr;
}

void HostApp::UnloadLibrary(BlockModule* module) {
    const auto at = std::find(modules.begin(), modules.end(), module);
    if (at == modules.end()) return;
    // Walks from the back because erasing shifts the later entries down: erasing index 1 of 4
    // moves 2 and 3, which have been visited already.
    for (std::size_t i = instances.size(); i-- > 0;) {
        if (instances[i]->owner != module) continue;
        BlockInstance* instance = instances[i];
        instances.erase(instances.begin() + static_cast<std::ptrdiff_t>(i));
        EndInstance(instance);
    }
    modules.erase(at);
    module->Destroy();  // MorvaneRelease, unless it faulted; the DLL stays mapped
    if (soloInstance >= static_cast<int>(instances.size())) soloInstance = -1;
}

// Each property goes back to the text recorded in discoveredText, through the same call that
// applies saved values; the layer property is held apart and needs its own step.
void HostApp::ResetToBlockValues(BlockInstance* instance) {
    if (std::find(instances.begin(), instances.end(), instance) == instances.end()) return;
    for (VornalExposedProperty* p : instance->properties) ApplySavedValueText(*p, p->discoveredText);
    if (instance->layerProperty) ApplySavedValueText(*instance->layerProperty, instance->layerProperty->discoveredText);
}
