// The commands that set what drives one instance (its image inputs, waves,
// sound mappings and DMX), each from the entry a session keeps for it, and
// its frame capture. A change to an instance's inputs is one step to undo.
#include <nlohmann/json.hpp>

#include "app/CommandHandlers.h"
#include "app/HostApp.h"
#include "audio/AudioMapping.h"
#include "automation/InstanceAutomation.h"
#include "block/BlockInstance.h"
#include "inputs/InstanceInputs.h"
#include "inputs/InstanceSerials.h"
#include "inputs/SavedInputs.h"
#include "platform/Utf8Files.h"
#include "properties/ExposedProperty.h"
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
    // The session reader takes a whole instance entry, so the command's text is put under the
    // member it would have in a session. With member "audio" and list true, {...} becomes
    // {"audio": [{...}]}, and commands and sessions go through the same checks.
    json wrapped = json::object();
    wrapped[member] = list ? json::array({entry}) : entry;
    if (!ReadSavedInputs(wrapped, folder, saved, why)) {
        // The session reader's words, said of a command.
        const std::string from = "the session's ";
        // Only a message that begins with these words is changed: "the session's images" becomes
        // "the images". Any other wording passes through as it is.
        if (why->compare(0, from.size(), from) == 0) *why = "the " + why->substr(from.size());
        const std::string tail = " is not what a session holds";
        const std::size_t at = why->rfind(tail);
        // Replaces just the matched words, so whatever follows them in the message stays.
        if (at != std::string::npos) why->replace(at, tail.size(), " is not one Tavrin reads");
        return false;
    }
    return true;
}

std::string NoProperty(const std::string& id, const char* kind) {
    // At most 64 bytes of the id are quoted, so a very long id from a command cannot swell the
    // message.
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
    // Points into the container that is about to change, so what undo needs is copied from it
    // before give runs.
    const Settings* kept = (instance.inputs->*container).Find(id);
    if (!set && !kept) return Refused("the property \"" + id + "\" has no " + noneText);
    const Settings before = kept ? *kept : Settings();
    const bool had = kept != nullptr;
    // Captures the id and the member pointer by value, because the undo step outlives this call.
    // Doing, undoing and redoing all go through this one function and cannot drift apart.
    const auto give = [id, container](BlockInstance& target, bool on, const Settings& settings) {
        if (!target.inputs) return;
        if (on) (target.inputs->*container).Set(id, settings);
        else (target.inputs->*container).Remove(id);
    };
    give(instance, set, after);
    // The change itself is already made here; without undoStep it simply leaves nothing in the
    // history.
    if (!undoStep) return Done();
    const std::vector<BlockInstance*>* all = &instances;
    // The step keeps the serial and not the BlockInstance pointer: a reload ends the old instance
    // and hands its inputs record, serial included, to a new one.
    const std::uint64_t serial = instance.inputs->serial;
    UndoStep step;
    step.instance = serial;
    step.name = property.name + " " + stepName;
    step.undo = [all, serial, give, had, before] {
        // With had false this removes the entry instead of setting default settings. When no
        // instance has the serial any more, the step does nothing.
        if (BlockInstance* target = InstanceWithSerial(*all, serial)) give(*target, had, before);
    };
    step.redo = [all, serial, give, set, after] {
        if (BlockInstance* target = InstanceWithSerial(*all, serial)) give(*target, set, after);
    };
    history.Record(std::move(step));
    return Done();
}

std::string HostApp::CommandFolder(const HostCommand& c) const {
    // The folder that an entry's file paths are read against. A remote or OSC command uses the
    // remote files folder when one is set; otherwise the session file's folder serves, or an empty
    // string when there is no session file.
    if ((c.sender == CommandSender::Remote || c.sender == CommandSender::Osc) && !remoteFilesFolder.empty())
        return remoteFilesFolder;
    return SessionFile().empty() ? std::string() : FolderOf(SessionFile());
}

std::string CommandHandlers::Folder() const { return host_.CommandFolder(command_); }

namespace {
// The instance's inputs, which every instance Tavrin made keeps.
InstanceInputs* InputsOf(BlockInstance* instance, CommandResult* refusal) {
    // A null return comes with *refusal filled in, so callers test the pointer first and hand the
    // refusal back.
    if (!instance->inputs) *refusal = Refused("the instance keeps no inputs");
    return instance->inputs;
}
}  // namespace

// Everything that can refuse the command comes before the settings are written, so a refused
// command leaves the input as it was.
CommandResult CommandHandlers::operator()(const Cmd::SetImageInput& a) {
    CommandResult refusal;
    InstanceInputs* own = InputsOf(instance_, &refusal);
    if (!own) return refusal;
    std::string why;
    SavedInputs saved;
    if (!ReadEntry(a.entry, "images", true, Folder(), &saved, &why)) return Invalid(why);
    // The wrapper held exactly one entry, so the first is the command's own; front() is valid only
    // after a successful read.
    SavedImageInput& input = saved.images.front();
    VornalExposedProperty* property = PropertyWithId(*instance_, input.propertyId);
    if (!property || property->GetType() != TypeCode(ExposedPropertyType::Image))
        return Invalid(NoProperty(input.propertyId, "image property"));
    ImageSourceSettings& s = input.settings;
    const std::vector<BlockInstance*>& instances = host_.instances;
    // The input names the instance it follows by its number in the tiles.
    if (s.kind == ImageSourceKind::Instance) {
        // The sign is tested before the cast, which would turn -1 into a huge index. With three
        // instances, 0 to 2 pass and 3 is refused.
        if (s.instancePlace < 0 || static_cast<std::size_t>(s.instancePlace) >= instances.size() ||
            !instances[static_cast<std::size_t>(s.instancePlace)]->inputs)
            return Invalid("no instance is numbered " + std::to_string(s.instancePlace) + " for the input to show");
        // Numbers shift when an earlier tile is removed, so the serial is stored beside the number
        // to identify the followed instance.
        s.instanceSerial = instances[static_cast<std::size_t>(s.instancePlace)]->inputs->serial;
    }
    const ImageInput* kept = own->images.Find(input.propertyId);
    // An input with no entry yet counts as having default settings, so undoing its first change
    // sets those defaults and does not remove the entry.
    const ImageSourceSettings before = kept ? kept->settings : ImageSourceSettings();
    own->images.For(input.propertyId).settings = s;
    const std::string id = input.propertyId;
    if (command_.undoStep)
        host_.history.Record(InstanceStep(&instances, own->serial, property->name + " source", before, s,
                                          [id](BlockInstance& target, const ImageSourceSettings& settings) {
                                              if (target.inputs) target.inputs->images.For(id).settings = settings;
                                          }));
    return Done();
}

namespace {
// A per-property input that a command sets from its session entry or takes away.
template <typename Container, typename Entry>
struct PerPropertyInput {
    Container InstanceInputs::*container;
    std::vector<Entry> SavedInputs::*saved;
    const char* member;  // its session member
    // Says whether a property can be driven this way; SetEntry refuses those it turns down with
    // the same message as an unknown id.
    bool (*takes)(const VornalExposedProperty& property);
    const char* stepName;
    // Completes the refusal "the property ... has no ..." when there is nothing to remove.
    const char* noneText;
};
const PerPropertyInput<InstanceAutomation, PropertyAutomation> kWaves{
    &InstanceInputs::automation, &SavedInputs::automation, "automation", CanAutomate, "automation", "automation"};
const PerPropertyInput<InstanceAudio, PropertyAudio> kSoundMappings{
    &InstanceInputs::audio, &SavedInputs::audio, "audio", CanDriveByAudio, "audio", "sound mapping"};
}  // namespace

template <typename Input>
CommandResult CommandHandlers::SetEntry(const Input& input, const std::string* entry, const std::string& propertyId) {
    // A null entry means removal, and the property is then named by propertyId. With an entry, the
    // id inside it is used and propertyId is ignored.
    CommandResult refusal;
    if (!InputsOf(instance_, &refusal)) return refusal;
    std::string id = propertyId;
    SavedInputs saved;
    if (entry) {
        std::string why;
        if (!ReadEntry(*entry, input.member, true, Folder(), &saved, &why)) return Invalid(why);
        id = (saved.*input.saved).front().propertyId;
    }
    VornalExposedProperty* property = PropertyWithId(*instance_, id);
    if (!property || !input.takes(*property)) return Invalid(NoProperty(id, "number or colour"));
    using Settings = decltype((saved.*input.saved).front().settings);
    // For a removal these are placeholder defaults: SetOrRemoveEntry calls Remove and never stores
    // them.
    const Settings after = entry ? (saved.*input.saved).front().settings : Settings();
    return host_.SetOrRemoveEntry(input.container, *instance_, *property, entry != nullptr, after, command_.undoStep,
                                  input.stepName, input.noneText);
}

CommandResult CommandHandlers::operator()(const Cmd::SetAutomation& a) { return SetEntry(kWaves, &a.entry, std::string()); }
CommandResult CommandHandlers::operator()(const Cmd::RemoveAutomation& a) { return SetEntry(kWaves, nullptr, a.property); }
CommandResult CommandHandlers::operator()(const Cmd::SetAudioMapping& a) {
    return SetEntry(kSoundMappings, &a.entry, std::string());
}
CommandResult CommandHandlers::operator()(const Cmd::RemoveAudioMapping& a) {
    return SetEntry(kSoundMappings, nullptr, a.property);
}

CommandResult CommandHandlers::operator()(const Cmd::SetDmx& a) {
    CommandResult refusal;
    InstanceInputs* own = InputsOf(instance_, &refusal);
    if (!own) return refusal;
    // Members left out keep what the instance has: a new start address leaves DMX control as it was.
    json given;
    try {
        given = json::parse(a.entry);
    } catch (const json::exception&) {
        return Invalid("the entry is not JSON");
    }
    // The merge below goes by key, which only an object's members have; key() on an array's
    // iterator throws.
    if (!given.is_object()) return Invalid("\"dmx\" is an object");
    SavedInputs now;
    now.hasDmx = true;
    // The present settings are written out as a session would hold them, giving the merge the same
    // member names the command uses.
    now.dmx = own->dmx;
    json entry = json::object();
    WriteSavedInputs(now, &entry);
    json merged = entry.contains("dmx") && entry["dmx"].is_object() ? entry["dmx"] : json::object();
    // The merge is one level deep: {"a": 1, "b": 2} given {"b": 5} becomes {"a": 1, "b": 5}, while
    // a nested object is replaced whole.
    for (auto it = given.begin(); it != given.end(); ++it) merged[it.key()] = it.value();
    std::string why;
    SavedInputs saved;
    if (!ReadEntry(merged.dump(), "dmx", false, Folder(), &saved, &why)) return Invalid(why);
    DmxInput& dmx = host_.inputs.dmx;
    // A universe already running is left alone. Starting one comes before the instance changes, so
    // a failed start keeps the old settings.
    if (saved.dmx.hasUniverse && !dmx.Running(saved.dmx.universe) && !dmx.Start(saved.dmx.universe))
        return Refused(dmx.error);
    const DmxInstanceSettings before = own->dmx;
    DmxInstanceSettings after = saved.dmx;
    // Every route into the instance, undo and redo included, sets frameNumber to 0, so no count
    // from earlier settings is carried over.
    after.frameNumber = 0;
    own->dmx = after;
    if (command_.undoStep)
        host_.history.Record(InstanceStep(&host_.instances, own->serial, "DMX", before, after,
                                          [](BlockInstance& target, const DmxInstanceSettings& s) {
                                              if (!target.inputs) return;
                                              target.inputs->dmx = s;
                                              target.inputs->dmx.frameNumber = 0;
                                          }));
    return Done();
}

CommandResult CommandHandlers::operator()(const Cmd::SaveFrame& a) {
    if (!host_.renderer || !host_.blockOutput) return Refused("there is no Direct3D device to read the frame from");
    if (a.path.empty()) return Invalid("a frame is saved to a path");
    for (std::size_t k = 0; k < host_.instances.size(); ++k)
        if (host_.instances[k] == instance_) host_.captureInstance = static_cast<int>(k);
    // Only a request is left here, with its instance and path; Done means it was accepted, not
    // that the file exists.
    host_.pendingCapture = HostApp::Capture::Png;
    host_.capturePath = a.path;
    CommandResult r = Done();
    // Built as JSON and not by joining strings, so a path's backslashes are escaped: C:\a.png is
    // sent as "C:\\a.png".
    r.data = json{{"path", a.path}}.dump();
    return r;
}
