#include "inputs/InputDrivers.h"

#include <utility>

#include "audio/AudioMapping.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "dmx/DmxMapping.h"
#include "inputs/HostInputs.h"
#include "inputs/InstanceInputs.h"

namespace {
// The instances a driver may write: each with its record, its library running.
template <typename Step>
void ForEachLive(const std::vector<BlockInstance*>& instances, Step step) {
    for (BlockInstance* instance : instances)
        if (instance->inputs && !instance->owner->faulted) step(*instance, *instance->inputs);
}

// DMX: the newest frame of the universe each instance follows.
void ApplyDmx(HostInputs& inputs, const std::vector<BlockInstance*>& instances, const DriverFrame&) {
    ForEachLive(instances, [&](BlockInstance& instance, InstanceInputs& own) { inputs.dmx.Apply(instance, own.dmx); });
}
// Control on, its universe running, and channels of its own within the 512.
bool DmxDrives(const HostInputs& inputs, const BlockInstance& instance, const VornalExposedProperty& property) {
    const DmxInstanceSettings& dmx = instance.inputs->dmx;
    if (!dmx.control || !dmx.hasUniverse || !inputs.dmx.Running(dmx.universe)) return false;
    const int count = DmxChannelCount(property);
    return count > 0 && DmxFirstChannel(property, dmx.startAddress) + count - 1 <= kDmxSlots;
}

// OSC: every message that arrived since the last frame, in order.
void ApplyOsc(HostInputs& inputs, const std::vector<BlockInstance*>& instances, const DriverFrame& frame) {
    inputs.osc.Apply(instances, frame.start.commands);
}
// A message set it in the last OscInput::kDrivesForSeconds.
bool OscDrives(const HostInputs& inputs, const BlockInstance&, const VornalExposedProperty& property) {
    return inputs.osc.DroveRecently(property);
}

// Automation: each wave that is on, at the frame's time (and the tempo's
// beats then, after the sound moved a tempo that follows it).
void ApplyAutomation(HostInputs& inputs, const std::vector<BlockInstance*>& instances, const DriverFrame& frame) {
    AutomationClock clock;
    clock.time = frame.start.time;
    clock.loopStart = frame.start.loopStart;
    clock.loopLength = frame.start.loopLength;
    clock.beats = inputs.tempo.Beats(frame.start.time);
    ForEachLive(instances, [&](BlockInstance& instance, InstanceInputs& own) { own.automation.Apply(instance.properties, clock); });
}
bool AutomationDrives(const HostInputs&, const BlockInstance& instance, const VornalExposedProperty& property) {
    const InstanceAutomation& automation = instance.inputs->automation;
    return !automation.All().empty() && automation.Automates(property);
}
void EachAutomated(const HostInputs&, const BlockInstance& instance, EachProperty each) {
    instance.inputs->automation.ForEachDriven(each);
}
void UnresolveAutomation(InstanceInputs& own) { own.automation.Unresolve(); }

// Sound: each mapping that is on, from the frame's sound.
void ApplyAudio(HostInputs& inputs, const std::vector<BlockInstance*>& instances, const DriverFrame& frame) {
    if (!frame.sound) return;
    ForEachLive(instances, [&](BlockInstance& instance, InstanceInputs& own) {
        own.audio.Apply(instance.properties, *frame.sound, inputs.audio.FrameSeconds());
    });
}
// A mapping that is on while a sound plays.
bool AudioDrives(const HostInputs& inputs, const BlockInstance& instance, const VornalExposedProperty& property) {
    const InstanceAudio& audio = instance.inputs->audio;
    if (!inputs.audio.Active() || audio.All().empty()) return false;
    const AudioMappingSettings* mapping = audio.Find(property.id);
    return mapping && mapping->on && CanDriveByAudio(property);
}
void EachSounded(const HostInputs& inputs, const BlockInstance& instance, EachProperty each) {
    if (inputs.audio.Active()) instance.inputs->audio.ForEachDriven(each);
}
void UnresolveAudio(InstanceInputs& own) { own.audio.Unresolve(); }


// A constant table, so the compiler sees through it where a cue asks of
// every fading property every frame what drives it.
constexpr InputDriver kDrivers[] = {
    {PropertyDriver::Dmx, "DMX", false, ApplyDmx, DmxDrives, nullptr, nullptr},
    {PropertyDriver::Osc, "OSC", false, ApplyOsc, OscDrives, nullptr, nullptr},
    {PropertyDriver::Automation, "automation", true, ApplyAutomation, AutomationDrives, EachAutomated,
     UnresolveAutomation},
    // After the waves: a property both automated and driven by sound follows the sound.
    {PropertyDriver::Audio, "audio", true, ApplyAudio, AudioDrives, EachSounded, UnresolveAudio},
};
constexpr std::size_t kDriverCount = sizeof kDrivers / sizeof kDrivers[0];
}  // namespace

InputDriverList InputDrivers() { return {kDrivers, kDriverCount}; }

const InputDriver* InputDriverOf(PropertyDriver kind) {
    for (const InputDriver& driver : kDrivers)
        if (driver.kind == kind) return &driver;
    return nullptr;
}

const char* PropertyDriverName(PropertyDriver driver) {
    const InputDriver* row = InputDriverOf(driver);
    return row ? row->name : "nothing";
}

bool DriverHoldsValue(PropertyDriver driver) {
    const InputDriver* row = InputDriverOf(driver);
    return row && row->holdsValue;
}

namespace {
// Row by row from the last, each row's function named at compile time, so
// the questions are inlined as if written out one after another.
template <std::size_t... Rows>
PropertyDriver LastDriverOf(const HostInputs& inputs, const BlockInstance& instance, const VornalExposedProperty& property,
                            std::index_sequence<Rows...>) {
    PropertyDriver found = PropertyDriver::None;
    (void)((kDrivers[kDriverCount - 1 - Rows].drives(inputs, instance, property)
                ? (found = kDrivers[kDriverCount - 1 - Rows].kind, true)
                : false) ||
           ...);
    return found;
}
}  // namespace

PropertyDriver DriverOf(const HostInputs& inputs, const BlockInstance& instance, const VornalExposedProperty& property) {
    if (!instance.inputs) return PropertyDriver::None;
    // The last to write is the one whose value the block gets.
    return LastDriverOf(inputs, instance, property, std::make_index_sequence<kDriverCount>());
}

void ForEachHeldProperty(const HostInputs& inputs, const BlockInstance& instance, EachProperty each) {
    if (!instance.inputs) return;
    for (const InputDriver& driver : kDrivers)
        if (driver.eachHeld) driver.eachHeld(inputs, instance, each);
}

void UnresolveInputs(InstanceInputs& inputs) {
    for (const InputDriver& driver : kDrivers)
        if (driver.unresolve) driver.unresolve(inputs);
}
