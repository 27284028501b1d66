/*
 * Copies an instance's live inputs into plain data for a session, and puts such data back into a
 * record. Restoring sets what was saved and removes nothing, so inputs the record already has
 * under other property ids stay.
 */
#include "inputs/SavedInputs.h"

#include "inputs/InstanceInputs.h"

SavedInputs SaveInputs(const InstanceInputs& inputs) {
    SavedInputs saved;
    saved.hasDmx = true;
    saved.dmx = inputs.dmx;
    for (const std::unique_ptr<ImageInput>& input : inputs.images.All())
        if (input->settings.kind != ImageSourceKind::TestColour) saved.images.push_back({input->propertyId, input->settings});
    saved.automation = inputs.automation.All();
    saved.audio = inputs.audio.All();
    return saved;
}

void RestoreInputs(const SavedInputs& saved, InstanceInputs* inputs) {
    for (const SavedImageInput& input : saved.images) inputs->images.For(input.propertyId).settings = input.settings;
    for (const PropertyAutomation& a : saved.automation) inputs->automation.Set(a.propertyId, a.settings);
    for (const PropertyAudio& a : saved.audio) inputs->audio.Set(a.propertyId, a.settings);
    if (!saved.hasDmx) return;
    inputs->dmx = saved.dmx;
    // The frame number is not carried over from the saved copy.
    inputs->dmx.frameNumber = 0;
}
