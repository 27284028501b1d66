// Removing, adding and unloading what was loaded, and going back to the
// block's own values: the way back from a set-up that went wrong.
#include <algorithm>

#include "app/HostApp.h"
#include "block/BlockApi.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "block/SavedValues.h"

// The pointer is only compared until it is found in the list, so one that is not listed is ignored
// without being read.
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
    // The release runs before EndInstance because it still needs the instance and its document
    // handle.
    module.Guarded(release);
    EndInstance(instance);
    if (soloInstance >= static_cast<int>(instances.size())) soloInstance = -1;
}

// A faulted library gets no new instance, and when MakeInstance gives none the list stays as it
// was.
bool HostApp::AddInstance(BlockModule* module) {
    if (std::find(modules.begin(), modules.end(), module) == modules.end() || module->faulted) return false;
    BlockInstance* instance = MakeInstance(*module);
    if (instance) instances.push_back(instance);
    return instance != nullptr;
}

void HostApp::UnloadLibrary(BlockModule* module) {
    const auto at = std::find(modules.begin(), modules.end(), module);
    if (at == modules.end()) return;
    // Walking from the end keeps the indexes still to be visited valid after an erase. The
    // instances go before the library because each points to it as its owner.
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

// The text found at discovery is applied the way a saved value is. The layer property is held
// apart from the list, so it is reset separately.
void HostApp::ResetToBlockValues(BlockInstance* instance) {
    if (std::find(instances.begin(), instances.end(), instance) == instances.end()) return;
    for (VornalExposedProperty* p : instance->properties) ApplySavedValueText(*p, p->discoveredText);
    if (instance->layerProperty) ApplySavedValueText(*instance->layerProperty, instance->layerProperty->discoveredText);
}
