// The commands that set what drives one instance (its image inputs, waves,
// sound mappings and DMX), each from the entry a session keeps for it, and
// the commands that start and stop what listens and what renders. A change
// to an instance's inputs is one step to undo.
#include <nlohmann/json.hpp>

#include "app/HostApp.h"
#include "audio/AudioMapping.h"
#include "automation/InstanceAutomation.h"
#include "block/BlockInstance.h"
#include "dmx/DmxUniverseId.h"
#include "inputs/InstanceInputs.h"
#include "inputs/InstanceSerials.h"
#include "inputs/SavedInputs.h"
#include "offline/RenderSettings.h"
#include "platform/Utf8Files.h"
#include "properties/ExposedProperty.h"
#include "remote/RemoteControl.h"
#include "ui/HostUi.h"
#include "ui/EditTracker.h"

namespace {
using json = nlohmann::json;

using Results::Done;
using Results::Invalid;
using Results::Refused;

// The command's entry read as one member of an instance's session entry:
// {"images": [entry]}, {"automation": [entry]}, {"audio": [entry]}, {"dmx": entry}.
bool ReadEntry(const std::string& text, const char* member, bool list, const std::string& folder, SavedInputs* saved,
               std::string* why) {
    json entry;
    try {
        entry = json::parse(text);
    } catch (const json::exception&) {
        *why = "the entry is not JSON";
        return false;
    }
    json wrapped = json::object();
    wrapped[member] = list ? json::array({entry}) : entry;
    if (!ReadSavedInputs(wrapped, folder, saved, why)) {
        // The session reader's words, said of a command.
        const std::string from = "the session's ";
        if (why->compare(0, from.size(), from) == 0) *why = "the " + why->substr(from.size());
        const std::string tail = " is not what a session holds";
        const std::size_t at = why->rfind(tail);
        if (at != std::string::npos) why->replace(at, tail.size(), " is not one Tavrin reads");
        return false;
    }
    return true;
}

std::string NoProperty(const std::string& id, const char* kind) {
    return "the instance has no " + std::string(kind) + " with the id \"" + id.substr(0, 64) + "\"";
}
}  // namespace

// A property's entry in one of an instance's per-property containers (its
// waves, its sound mappings) set or taken away, as one step to undo that
// gives back what was there before, or that nothing was.
template <typename Container, typename Settings>
CommandResult HostApp::SetOrRemoveEntry(Container InstanceInputs::*container, BlockInstance& instance,
                                        const VornalExposedProperty& property, bool set, const Settings& after,
                                        bool undoStep, const char* stepName,
                                        const char* noneText) {
    const std::string id = property.id;
    const Settings* kept = (instance.inputs->*container).Find(id);
    if (!set && !kept) return Refused("the property \"" + id + "\" has no " + noneText);
    const Settings before = kept ? *kept : Settings();
    const bool had = kept != nullptr;
    const auto give = [id, container](BlockInstance& target, bool on, const Settings& settings) {
        if (!target.inputs) return;
        if (on) (target.inputs->*container).Set(id, settings);
        else (target.inputs->*container).Remove(id);
    };
    give(instance, set, after);
    if (!undoStep) return Done();
    const std::vector<BlockInstance*>* all = &instances;
    const std::uint64_t serial = instance.inputs->serial;
    UndoStep step;
    step.instance = serial;
    step.name = property.name + " " + stepName;
    step.undo = [all, serial, give, had, before] {
        if (BlockInstance* target = InstanceWithSerial(*all, serial)) give(*target, had, before);
    };
    step.redo = [all, serial, give, set, after] {
        if (BlockInstance* target = InstanceWithSerial(*all, serial)) give(*target, set, after);
    };
    history.Record(std::move(step));
    return Done();
}

std::string HostApp::CommandFolder(const HostCommand& c) const {
    if ((c.sender == CommandSender::Remote || c.sender == CommandSender::Osc) && !remoteFilesFolder.empty())
        return remoteFilesFolder;
    return SessionFile().empty() ? std::string() : FolderOf(SessionFile());
}

CommandResult HostApp::ApplyInputCommand(const HostCommand& c, BlockInstance& instance) {
    if (!instance.inputs) return Refused("the instance keeps no inputs");
    InstanceInputs& own = *instance.inputs;
    const std::uint64_t serial = own.serial;
    const std::vector<BlockInstance*>* all = &instances;
    std::string why;
    SavedInputs saved;
    switch (c.kind) {
        case CommandKind::SetImageInput: {
            if (!ReadEntry(c.text, "images", true, CommandFolder(c), &saved, &why)) return Invalid(why);
            SavedImageInput& input = saved.images.front();
            VornalExposedProperty* property = PropertyWithId(instance, input.propertyId);
            if (!property || property->GetType() != TypeCode(ExposedPropertyType::Image))
                return Invalid(NoProperty(input.propertyId, "image property"));
            ImageSourceSettings& s = input.settings;
            // The input names the instance it follows by its number in the tiles.
            if (s.kind == ImageSourceKind::Instance) {
                if (s.instancePlace < 0 || static_cast<std::size_t>(s.instancePlace) >= instances.size() ||
                    !instances[static_cast<std::size_t>(s.instancePlace)]->inputs)
                    return Invalid("no instance is numbered " + std::to_string(s.instancePlace) + " for the input to show");
                s.instanceSerial = instances[static_cast<std::size_t>(s.instancePlace)]->inputs->serial;
            }
            const ImageInput* kept = own.images.Find(input.propertyId);
            const ImageSourceSettings before = kept ? kept->settings : ImageSourceSettings();
            own.images.For(input.propertyId).settings = s;
            const std::string id = input.propertyId;
            if (c.undoStep)
                history.Record(InstanceStep(all, serial, property->name + " source", before, s,
                                        [id](BlockInstance& target, const ImageSourceSettings& settings) {
                                            if (target.inputs) target.inputs->images.For(id).settings = settings;
                                        }));
            return Done();
        }
        case CommandKind::SetAutomation:
        case CommandKind::RemoveAutomation: {
            std::string id = c.id;
            AutomationSettings after;
            const bool set = c.kind == CommandKind::SetAutomation;
            if (set) {
                if (!ReadEntry(c.text, "automation", true, CommandFolder(c), &saved, &why)) return Invalid(why);
                id = saved.automation.front().propertyId;
                after = saved.automation.front().settings;
            }
            VornalExposedProperty* property = PropertyWithId(instance, id);
            if (!property || !CanAutomate(*property)) return Invalid(NoProperty(id, "number or colour"));
            return SetOrRemoveEntry(&InstanceInputs::automation, instance, *property, set, after, c.undoStep, "automation", "automation");
        }
        case CommandKind::SetAudioMapping:
        case CommandKind::RemoveAudioMapping: {
            std::string id = c.id;
            AudioMappingSettings after;
            const bool set = c.kind == CommandKind::SetAudioMapping;
            if (set) {
                if (!ReadEntry(c.text, "audio", true, CommandFolder(c), &saved, &why)) return Invalid(why);
                id = saved.audio.front().propertyId;
                after = saved.audio.front().settings;
            }
            VornalExposedProperty* property = PropertyWithId(instance, id);
            if (!property || !CanDriveByAudio(*property)) return Invalid(NoProperty(id, "number or colour"));
            return SetOrRemoveEntry(&InstanceInputs::audio, instance, *property, set, after, c.undoStep, "audio", "sound mapping");
        }
        case CommandKind::SetDmx: {
            // Members left out keep what the instance has: a new start address leaves DMX control as it was.
            json given;
            try {
                given = json::parse(c.text);
            } catch (const json::exception&) {
                return Invalid("the entry is not JSON");
            }
            if (!given.is_object()) return Invalid("\"dmx\" is an object");
            SavedInputs now;
            now.hasDmx = true;
            now.dmx = own.dmx;
            json entry = json::object();
            WriteSavedInputs(now, &entry);
            json merged = entry.contains("dmx") && entry["dmx"].is_object() ? entry["dmx"] : json::object();
            for (auto it = given.begin(); it != given.end(); ++it) merged[it.key()] = it.value();
            if (!ReadEntry(merged.dump(), "dmx", false, CommandFolder(c), &saved, &why)) return Invalid(why);
            if (saved.dmx.hasUniverse && !inputs.dmx.Running(saved.dmx.universe) && !inputs.dmx.Start(saved.dmx.universe))
                return Refused(inputs.dmx.error);
            const DmxInstanceSettings before = own.dmx;
            DmxInstanceSettings after = saved.dmx;
            after.frameNumber = 0;
            own.dmx = after;
            if (c.undoStep)
                history.Record(InstanceStep(all, serial, "DMX", before, after, [](BlockInstance& target, const DmxInstanceSettings& s) {
                if (!target.inputs) return;
                target.inputs->dmx = s;
                target.inputs->dmx.frameNumber = 0;
            }));
            return Done();
        }
        case CommandKind::SaveFrame: {
            if (!renderer || !blockOutput) return Refused("there is no Direct3D device to read the frame from");
            if (c.path.empty()) return Invalid("a frame is saved to a path");
            for (std::size_t k = 0; k < instances.size(); ++k)
                if (instances[k] == &instance) captureInstance = static_cast<int>(k);
            pendingCapture = Capture::Png;
            capturePath = c.path;
            CommandResult r = Done();
            r.data = json{{"path", c.path}}.dump();
            return r;
        }
        default: return Refused(std::string("\"") + CommandName(c.kind) + "\" names no instance");
    }
}

CommandResult HostApp::ApplyConnectionCommand(const HostCommand& c) {
    switch (c.kind) {
        case CommandKind::StartRender: {
            RenderSettings settings;
            std::string why;
            if (!RenderSettingsFromJson(c.text, &settings, &why)) return Invalid(why);
            if (!c.path.empty()) settings.folder = c.path;
            if (!StartRender(settings, &why)) return Refused("the render cannot start: " + why);
            CommandResult r = Done();
            r.data = json{{"folder", settings.folder}, {"frames", settings.frames}}.dump();
            return r;
        }
        case CommandKind::StartOsc:
            if (!inputs.osc.Start(static_cast<int>(c.numbers[0]))) return Refused(inputs.osc.error);
            return Done();
        case CommandKind::StopOsc: inputs.osc.Stop(); return Done();
        case CommandKind::StartDmx:
        case CommandKind::StopDmx: {
            DmxUniverseId id;
            if (!ParseDmxUniverse(c.id, &id)) {
                // Said where the DMX window shows its problems too.
                inputs.dmx.error = "There is no such universe: Art-Net port-addresses run from 0 to 32767, sACN universes from 1 to 63999.";
                return Invalid("\"" + c.id.substr(0, 32) + "\" is not a DMX universe (artnet:U or sacn:U). " + inputs.dmx.error);
            }
            if (c.kind == CommandKind::StopDmx) {
                if (!inputs.dmx.Running(id)) return Refused(DmxUniverseText(id) + " is not running");
                inputs.dmx.Stop(id);
                return Done();
            }
            if (inputs.dmx.Running(id)) return Done();
            if (!inputs.StartUniverse(id, instances)) return Refused(inputs.dmx.error);
            return Done();
        }
        case CommandKind::StartRemote: {
            // A token given (the Remote window's), one made when asked for; off loopback one is made anyway.
            const std::string token = !c.id.empty() ? c.id : c.flag ? MakeRemoteToken() : std::string();
            if (remote.Running()) return Refused("the remote control is running: stop it first");
            if (!remote.Start(c.text, static_cast<int>(c.numbers[0]), token)) return Refused(remote.error);
            if (!remote.Token().empty() && ui) ui->showRemote = true;
            return Done();
        }
        case CommandKind::StopRemote:
            if (!remote.Running()) return Refused("the remote control is not running");
            remote.Stop();
            return Done();
        default: return Refused(std::string("\"") + CommandName(c.kind) + "\" cannot be applied here");
    }
}
