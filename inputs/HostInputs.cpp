#include "inputs/HostInputs.h"

#include "block/BlockInstance.h"
#include "block/BlockModule.h"

InstanceInputs* HostInputs::MakeRecord() const {
    auto* record = new InstanceInputs();
    record->dmx = dmx.NewSettings();
    return record;
}

void HostInputs::ApplyAtFrameStart(const std::vector<BlockInstance*>& instances, const FrameStart& frame) {
    for (BlockInstance* instance : instances) {
        if (!instance->inputs || instance->owner->faulted) continue;
        dmx.Apply(*instance, instance->inputs->dmx);
    }
    for (BlockInstance* instance : instances) {
        if (!instance->inputs || instance->owner->faulted) continue;
        instance->inputs->images.Apply(frame.device, frame.context, frame.time, frame.outputWidth, frame.outputHeight);
    }
}

void HostInputs::ForgetDevice(const std::vector<BlockInstance*>& instances) {
    for (BlockInstance* instance : instances)
        if (instance->inputs) instance->inputs->images.ForgetDevice();
}

bool HostInputs::StartUniverse(const DmxUniverseId& id, const std::vector<BlockInstance*>& instances) {
    if (!dmx.Start(id)) return false;
    for (BlockInstance* instance : instances) {
        if (!instance->inputs || instance->inputs->dmx.hasUniverse) continue;
        instance->inputs->dmx.hasUniverse = true;
        instance->inputs->dmx.universe = id;
        instance->inputs->dmx.frameNumber = 0;
    }
    return true;
}
