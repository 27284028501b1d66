// The host's part of live DMX: starting universes, and handing each
// instance's properties the values of its universe at the start of a frame.
#include "app/HostApp.h"

#include "app/DmxReceiver.h"
#include "app/MessageBox.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "properties/DmxMapping.h"

bool HostApp::StartDmx(const DmxUniverseId& id) {
    if (!dmx) dmx = new DmxReceiver();
    std::string error;
    if (dmx->Start(id, &error)) {
        dmxError.clear();
        return true;
    }
    dmxError = error;
    if (showMessages) ShowMessage(window, error);
    return false;
}

void HostApp::GrowDmxSettings() {
    // Allocates only when instances were added.
    if (dmxSettings.size() >= instances.size()) return;
    DmxInstanceSettings fresh;
    fresh.control = dmxControlDefault;
    dmxSettings.resize(instances.size(), fresh);
}

void HostApp::ApplyDmx() {
    if (!dmx || dmx->Universes().empty()) return;
    GrowDmxSettings();
    static std::uint8_t channels[kDmxSlots];
    const int universes = static_cast<int>(dmx->Universes().size());
    for (std::size_t i = 0; i < instances.size(); ++i) {
        DmxInstanceSettings& settings = dmxSettings[i];
        if (!settings.control || instances[i]->owner->faulted) continue;
        if (settings.universe >= universes) settings.universe = 0;
        if (!dmx->TakeNewest(settings.universe, channels, &settings.frameNumber)) continue;
        // The model's values; the panel's pump sends them this frame as if typed.
        for (VornalExposedProperty* property : instances[i]->properties)
            DriveFromDmx(*property, channels, settings.startAddress);
    }
}
