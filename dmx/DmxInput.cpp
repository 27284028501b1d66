/*
 * Feeds received DMX frames into instance properties. The receiver is made on first need by
 * SharedReceiver and stays until the destructor, even when universes stop; before that, the other
 * methods take its absence to mean that no universe runs.
 */
#include "dmx/DmxInput.h"

#include "block/BlockInstance.h"
#include "dmx/DmxMapping.h"
#include "dmx/DmxReceiver.h"

DmxInput::~DmxInput() { delete receiver_; }

DmxReceiver& DmxInput::SharedReceiver() {
    if (!receiver_) receiver_ = new DmxReceiver();
    return *receiver_;
}

bool DmxInput::Start(const DmxUniverseId& id) {
    SharedReceiver();
    std::string failure;
    if (receiver_->Start(id, &failure)) {
        error.clear();
        return true;
    }
    error = failure;
    return false;
}

void DmxInput::Stop(const DmxUniverseId& id) {
    if (receiver_) receiver_->Stop(id);
}

bool DmxInput::Running(const DmxUniverseId& id) const { return receiver_ && receiver_->IndexOf(id) >= 0; }

DmxInstanceSettings DmxInput::NewSettings() const {
    DmxInstanceSettings settings;
    settings.control = controlDefault;
    if (receiver_ && !receiver_->Universes().empty()) {
        settings.hasUniverse = true;
        settings.universe = receiver_->Universes().front();
    }
    return settings;
}

void DmxInput::Apply(BlockInstance& instance, DmxInstanceSettings& settings) {
    if (!receiver_ || !settings.control || !settings.hasUniverse) return;
    const int index = receiver_->IndexOf(settings.universe);
    // channels_ is shared by the instances and refilled on each call that finds a newer frame.
    // Without one, the properties are not written, so a value changed elsewhere stands until then.
    if (index < 0 || !receiver_->TakeNewest(index, channels_, &settings.frameNumber)) return;
    for (VornalExposedProperty* property : instance.properties) DriveFromDmx(*property, channels_, settings.startAddress);
}
