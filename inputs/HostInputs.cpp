/*
 * Carries outside input into the instances at three moments: frame start, right after an instance
 * has drawn, and when the device is lost. At frame start the sound is analysed, the tempo follows
 * it, the drivers write property values and the image inputs then fetch their pictures. After a
 * draw, the picture is offered to the image inputs that follow the drawn instance. The serial
 * given out with each record ties follower to followed, so the place in the instance list does not
 * matter.
 */
#include "inputs/HostInputs.h"

#include "sources/SharedSources.h"

#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "inputs/InputDrivers.h"
#include "inputs/InstanceSerials.h"
#include "sources/InstanceOutputSource.h"

namespace {
// An input that follows an instance which has gone or stopped keeps its last
// frame and says why.
void NoteStillInstances(const BlockInstance& follower, const std::vector<BlockInstance*>& instances) {
    for (const std::unique_ptr<ImageInput>& input : follower.inputs->images.All()) {
        if (input->settings.kind != ImageSourceKind::Instance || !input->source) continue;
        const BlockInstance* followed = InstanceWithSerial(instances, input->settings.instanceSerial);
        // The cast is unchecked; the test for the Instance kind above is what vouches for the
        // source's type.
        auto* source = static_cast<InstanceOutputSource*>(input->source.get());
        if (input->settings.instanceSerial == 0)
            source->SetStill("no instance chosen");
        else if (!followed)
            source->SetStill("the instance it followed is gone; its last frame stays");
        else if (followed->owner->faulted)
            source->SetStill("the instance it follows has stopped; its last frame stays");
        else
            source->SetStill(nullptr);
    }
}
}  // namespace

InstanceInputs* HostInputs::MakeRecord() {
    auto* record = new InstanceInputs();
    // Incremented before use, so the first record gets 1 and 0 stays free to mean that no instance
    // is chosen.
    record->serial = ++lastSerial_;
    record->dmx = dmx.NewSettings();
    return record;
}

void HostInputs::ApplyAtFrameStart(const std::vector<BlockInstance*>& instances, const FrameStart& frame) {
    // The sound is analysed once, before any driver writes: waves count the
    // beats of a tempo that follows it, and the mappings read it.
    const AudioFeatures* sound = audio.Active() ? &audio.Analyse(frame.time, frame.delta, frame.audible) : nullptr;
    // Must come before the drivers: automation reads this tempo's beats for the same frame time.
    if (sound) tempo.Follow(sound->bpm, sound->onset, frame.time);
    const DriverFrame shared{frame, sound};
    for (const InputDriver& driver : InputDrivers()) driver.apply(*this, instances, shared);
    for (BlockInstance* instance : instances) {
        if (!instance->inputs || instance->owner->faulted) continue;
        instance->inputs->images.Apply(frame.device, frame.context, frame.time, frame.outputWidth, frame.outputHeight,
                                       frame.frameWaitSeconds, frame.frame);
        NoteStillInstances(*instance, instances);
    }
}

void HostInputs::OfferOutput(const std::vector<BlockInstance*>& instances, const BlockInstance& rendered,
                             ID3D11DeviceContext* context, ID3D11Texture2D* output) {
    // Without a record the drawn instance has no serial, so nothing can follow it.
    if (!rendered.inputs || !output) return;
    for (BlockInstance* instance : instances) {
        if (!instance->inputs) continue;
        for (const std::unique_ptr<ImageInput>& input : instance->inputs->images.All())
            if (input->source && input->source->Follows(rendered.inputs->serial)) input->source->TakeOutput(context, output);
    }
}

void HostInputs::ForgetDevice(const std::vector<BlockInstance*>& instances) {
    for (BlockInstance* instance : instances)
        if (instance->inputs) instance->inputs->images.ForgetDevice();
    ForgetSourcePictureDraw();
}

bool HostInputs::StartUniverse(const DmxUniverseId& id, const std::vector<BlockInstance*>& instances) {
    // When the start fails, no instance's settings are touched.
    if (!dmx.Start(id)) return false;
    for (BlockInstance* instance : instances) {
        // An instance that already has a universe keeps it. One whose library stopped is still
        // given the universe, unlike in the frame step, which skips it.
        if (!instance->inputs || instance->inputs->dmx.hasUniverse) continue;
        instance->inputs->dmx.hasUniverse = true;
        instance->inputs->dmx.universe = id;
        instance->inputs->dmx.frameNumber = 0;
    }
    return true;
}
