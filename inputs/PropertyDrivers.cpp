/*
 * Works out which input drives a property by asking the drivers in turn and naming the first that
 * claims it. The order of the tests is the precedence, so moving one changes which driver is
 * reported when two hold the same property.
 */
#include "inputs/PropertyDrivers.h"

#include "audio/AudioMapping.h"
#include "block/BlockInstance.h"
#include "dmx/DmxMapping.h"
#include "inputs/HostInputs.h"
#include "inputs/InstanceInputs.h"

const char* PropertyDriverName(PropertyDriver driver) {
    switch (driver) {
        case PropertyDriver::Dmx: return "DMX";
        case PropertyDriver::Osc: return "OSC";
        case PropertyDriver::Automation: return "automation";
        case PropertyDriver::Audio: return "audio";
        case PropertyDriver::None: break;
    }
    return "nothing";
}

bool DriverHoldsValue(PropertyDriver driver) {
    return driver == PropertyDriver::Automation || driver == PropertyDriver::Audio;
}

PropertyDriver DriverOf(const HostInputs& inputs, const BlockInstance& instance, const VornalExposedProperty& property) {
    const InstanceInputs* own = instance.inputs;
    if (!own) return PropertyDriver::None;
    // A mapping alone is not enough: audio must be running, and the mapping switched on.
    if (inputs.audio.Active() && !own->audio.All().empty()) {
        const AudioMappingSettings* sound = own->audio.Find(property.id);
        if (sound && sound->on && CanDriveByAudio(property)) return PropertyDriver::Audio;
    }
    if (!own->automation.All().empty() && own->automation.Automates(property)) return PropertyDriver::Automation;
    if (inputs.osc.DroveRecently(property)) return PropertyDriver::Osc;
    const DmxInstanceSettings& dmx = own->dmx;
    if (dmx.control && dmx.hasUniverse && inputs.dmx.Running(dmx.universe)) {
        const int count = DmxChannelCount(property);
        // The last channel has to fit in the universe: with 512 slots, three channels from 510 end
        // at 512 and count, while from 511 they would need 513 and do not.
        if (count > 0 && DmxFirstChannel(property, dmx.startAddress) + count - 1 <= kDmxSlots) return PropertyDriver::Dmx;
    }
    return PropertyDriver::None;
}
