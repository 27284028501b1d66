// The one point where posted commands change the host: each is applied in
// the order posted, and whatever an earlier one took away (an instance, a
// library) makes a later one that names it refused, not a fault.
#include <algorithm>
#include <type_traits>

#include "app/CommandHandlers.h"
#include "app/CommandLine.h"
#include "app/HostApp.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "properties/PropertyText.h"
#include "cues/CueJson.h"
#include "gfx/RenderTarget.h"
#include "inputs/InstanceSerials.h"
#include "platform/MessageBox.h"
#include "platform/Stalls.h"
#include "properties/PropertyValues.h"
#include "timecode/TimecodeCommands.h"
#include "transport/TransportCommands.h"
#include "ui/EditTracker.h"
#include "ui/HostUi.h"

void HostApp::SetCues(std::vector<Cue> after, const char* stepName) {
    std::vector<Cue> before = cues.Cues();
    cues.Replace(after);
    UndoStep step;
    step.name = stepName;
    step.undo = [this, before] { cues.Replace(before); };
    step.redo = [this, after] { cues.Replace(after); };
    history.Record(std::move(step));
}

CommandTicket HostApp::Post(const HostCommand& command, CommandSender sender) { return commands.Post(command, sender); }

void HostApp::ApplyCommands() {
    if (!commands.HasPosted()) return;
    // A load, a reload or a session takes as long as it takes: not frame time.
    StallTimer stall;
    commands.TakePosted(&applying_);
    for (PostedCommand& posted : applying_) {
        const bool outside = posted.command.sender == CommandSender::Remote || posted.command.sender == CommandSender::Osc;
        CommandResult result = outside ? TakeOutsidePaths(&posted.command) : CommandResult();
        if (!outside || result.state == CommandResult::State::Done) result = Apply(posted.command);
        result.frame = frameCount;
        if (posted.command.tell && showMessages && !result.reason.empty()) ShowMessage(window, result.reason);
        commands.Finish(posted.ticket, std::move(result));
    }
    applying_.clear();
}

namespace {
using Results::Done;
using Results::Invalid;
using Results::Refused;

// A layer by its name or by its index among the layers: an index no layer has
// would be handed to the block as it is and change nothing.
bool WriteLayerNameOrIndex(VornalExposedPropertyInt& layers, const std::string& text) {
    if (WriteEntryName(layers, text.data(), text.size()) == nullptr) return true;
    if (WhyNotWritable(layers)) return false;
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const long index = std::stol(text);
    if (index >= static_cast<long>(layers.enums.size())) return false;
    layers.value = static_cast<std::int32_t>(index);
    return true;
}

// The instance a sender from outside names by its number in the tiles, or null.
BlockInstance* InstanceAtPlace(const std::vector<BlockInstance*>& all, int place) {
    return place >= 0 && static_cast<std::size_t>(place) < all.size() ? all[static_cast<std::size_t>(place)] : nullptr;
}

// `reason` is read after `ok` was worked out: a failure's text is the one that call left.
CommandResult DoneIf(bool ok, const std::string& reason) { return ok ? Done() : Refused(reason); }

}  // namespace

CommandResult HostApp::Apply(const HostCommand& c) {
    BlockInstance* instance = nullptr;
    if (const InstanceRef* named = InstanceOf(c)) {
        if (named->place >= 0) {
            instance = InstanceAtPlace(instances, named->place);
            if (!instance) return Invalid("no instance is numbered " + std::to_string(named->place));
        } else {
            instance = InstanceWithSerial(instances, named->serial);
            if (!instance) return Refused("no instance has the serial " + std::to_string(named->serial));
        }
    }
    return std::visit(CommandHandlers(*this, c, instance), c.arguments);
}

template <typename Arguments>
CommandResult CommandHandlers::Transport(const Arguments& a) {
    // An offline render keeps its own clock.
    if (host_.render) return Refused("an offline render is running: the transport waits until it ends");
    const bool settings = std::is_same<Arguments, Cmd::SetTransport>::value || std::is_same<Arguments, Cmd::SetFixedRate>::value;
    if (host_.timecode.Chasing() && !settings)
        return Refused("the clock follows timecode: play, pause, steps and jumps wait until chase is off");
    std::string reason;
    return DoneIf(ApplyTransportCommand(a, host_.transport, &reason), reason);
}

namespace {
// The library a command names by path, or null with why.
BlockModule* ModuleNamed(HostLibraries& libraries, const std::string& path, CommandResult* refusal) {
    BlockModule* module = libraries.ModuleWithPath(path);
    if (!module) *refusal = Refused("no library is loaded from " + path);
    return module;
}
}  // namespace

CommandResult CommandHandlers::operator()(const Cmd::LoadLibrary& a) {
    const bool loaded = host_.LoadBlock(a.path.c_str(), a.isolated);
    return DoneIf(loaded, BlockLoadFailureText(a.path, host_.loadFailure));
}

CommandResult CommandHandlers::operator()(const Cmd::UnloadLibrary& a) {
    CommandResult refusal;
    BlockModule* module = ModuleNamed(host_.libraries_, a.path, &refusal);
    if (!module) return refusal;
    host_.UnloadLibrary(module);
    return Done();
}

CommandResult CommandHandlers::operator()(const Cmd::ReloadLibrary& a) {
    CommandResult refusal;
    BlockModule* module = ModuleNamed(host_.libraries_, a.path, &refusal);
    if (!module) return refusal;
    const auto& modules = host_.modules;
    const auto index = static_cast<std::size_t>(std::find(modules.begin(), modules.end(), module) - modules.begin());
    const bool reloaded = host_.ReloadLibrary(index, a.keepValues);
    return DoneIf(reloaded, BlockLoadFailureText(a.path, host_.loadFailure));
}

CommandResult CommandHandlers::operator()(const Cmd::ReloadAll&) {
    const std::string failures = host_.libraries_.ReloadAll();
    return DoneIf(failures.empty(), failures);
}

CommandResult CommandHandlers::operator()(const Cmd::ReloadFaultedWithoutValues&) {
    host_.libraries_.ReloadFaultedWithoutValues();
    return Done();
}

CommandResult CommandHandlers::operator()(const Cmd::SetWatch& a) {
    host_.libraries_.SetWatch(a.on);
    return Done();
}

CommandResult CommandHandlers::operator()(const Cmd::AddInstance& a) {
    CommandResult refusal;
    BlockModule* module = ModuleNamed(host_.libraries_, a.path, &refusal);
    if (!module) return refusal;
    if (module->faulted) return Refused("the library " + a.path + " has stopped: reload it first");
    return DoneIf(host_.libraries_.Add(module), "the library " + a.path + " made no new instance");
}

CommandResult CommandHandlers::operator()(const Cmd::RemoveInstance&) {
    host_.RemoveInstance(instance_);
    return Done();
}

CommandResult CommandHandlers::operator()(const Cmd::ResetValues&) {
    host_.libraries_.ResetValues(instance_);
    return Done();
}

CommandResult CommandHandlers::operator()(const Cmd::SetValue& a) {
    VornalExposedProperty* property = PropertyWithId(*instance_, a.property);
    if (!property) return Invalid("the instance has no property with the id \"" + a.property + "\"");
    const char* why = a.keepInRange ? WriteValueInRange(*property, a.value) : WriteValueOrEntryName(*property, a.value);
    if (why) return Invalid("\"" + a.value + "\" is not a value the property \"" + a.property + "\" takes: " + why);
    return Done();
}

CommandResult CommandHandlers::operator()(const Cmd::SetLayer& a) {
    if (!instance_->layerProperty) return Refused("the instance has no layers");
    return DoneIf(WriteLayerNameOrIndex(*instance_->layerProperty, a.layer),
                  "the instance has no layer \"" + a.layer.substr(0, 64) + "\": its " +
                      std::to_string(instance_->layerProperty->enums.size()) + " layers are named, or numbered from 0");
}

CommandResult CommandHandlers::operator()(const Cmd::SetOutputSize& a) {
    const double w = a.width, h = a.height;
    if (!(w >= 4 && w <= 16384 && h >= 4 && h <= 16384) || w != static_cast<int>(w) || h != static_cast<int>(h))
        return Invalid("an output size is two whole numbers from 4 to 16384");
    host_.outputWidth = static_cast<int>(w);
    host_.outputHeight = static_cast<int>(h);
    host_.ApplyOutputSize();
    return Done();
}

CommandResult CommandHandlers::operator()(const Cmd::SetTimecode& a) {
    TimecodeSettings settings;
    std::string reason;
    if (!SettingsOfTimecodeCommand(a, &settings, &reason)) return Refused(reason);
    return DoneIf(host_.timecode.Set(settings, &reason), reason);
}

CommandResult CommandHandlers::operator()(const Cmd::OpenSession& a) {
    std::string message;
    const bool opened = host_.OpenSession(a.path, a.replace, &message);
    // Opened with something skipped: done, and the result says what.
    CommandResult r = DoneIf(opened, message);
    r.reason = message;
    return r;
}

CommandResult CommandHandlers::operator()(const Cmd::SaveSession& a) {
    std::string error;
    const bool saved = host_.SaveSession(a.path, &error);
    return DoneIf(saved, "Tavrin could not save the session:\n\n" + error + ".");
}

CommandResult CommandHandlers::operator()(const Cmd::Undo&) { return DoneIf(host_.history.Undo(), "there is nothing to undo"); }
CommandResult CommandHandlers::operator()(const Cmd::Redo&) { return DoneIf(host_.history.Redo(), "there is nothing to redo"); }

CommandResult CommandHandlers::operator()(const Cmd::ShowWindow& a) {
    bool* shown = host_.ui ? host_.ui->WindowShown(a.window) : nullptr;
    if (!shown) return Refused("Tavrin has no window \"" + a.window + "\"");
    *shown = a.shown;
    return Done();
}

CommandResult CommandHandlers::operator()(const Cmd::SetTileLayout& a) {
    host_.tilesInFreeArea = a.freeArea;
    return Done();
}

CommandResult CommandHandlers::Fire(int index, const char* none) {
    if (index < 0) return Refused(host_.cues.Cues().empty() ? "there are no cues" : none);
    std::string reason;
    return DoneIf(host_.cues.Fire(index, host_.time, host_.instances, &reason), reason);
}

CommandResult CommandHandlers::operator()(const Cmd::CueGo&) {
    return Fire(host_.cues.NextCue(), "the last cue has fired: no cue comes after it");
}

CommandResult CommandHandlers::operator()(const Cmd::CueBack&) {
    return Fire(host_.cues.PreviousCue(), "no cue comes before the one that fired last");
}

CommandResult CommandHandlers::operator()(const Cmd::FireCue& a) {
    const std::string none = "no cue is numbered or named \"" + a.cue.substr(0, 64) + "\"";
    return Fire(host_.cues.Find(a.cue), none.c_str());
}

CommandResult CommandHandlers::operator()(const Cmd::RecordCue& a) {
    CueRecordScope scope;
    if (a.scope == "all") scope = CueRecordScope::All;
    else if (a.scope == "instance") scope = CueRecordScope::Instance;
    else if (a.scope == "changed") scope = CueRecordScope::Changed;
    else return Refused("a cue records \"all\" values, one \"instance\"'s or those \"changed\"");
    std::uint64_t serial = a.scopeInstance.serial;
    if (scope == CueRecordScope::Instance && a.scopeInstance.place >= 0) {
        const BlockInstance* at = InstanceAtPlace(host_.instances, a.scopeInstance.place);
        if (!at) return Invalid("no instance is numbered " + std::to_string(a.scopeInstance.place));
        serial = SerialOf(*at);
    }
    if (scope == CueRecordScope::Instance && !InstanceWithSerial(host_.instances, serial))
        return Refused("no instance has the serial " + std::to_string(serial));
    Cue cue = host_.cues.Record(host_.instances, scope, serial);
    if (cue.values.empty())
        return Refused(scope == CueRecordScope::Changed ? "nothing changed since the last cue" : "there are no values to record");
    if (!a.name.empty()) cue.name = a.name;
    std::vector<Cue> after = host_.cues.Cues();
    after.push_back(cue);
    host_.SetCues(after, "Record Cue");
    host_.cues.NoteLook(host_.instances);
    return Done();
}

CommandResult CommandHandlers::operator()(const Cmd::SetCueList& a) {
    std::vector<Cue> after;
    std::string reason;
    if (!CuesFromText(a.cues, &after, &reason)) return Refused(reason);
    host_.SetCues(after, "Cue Edit");
    return Done();
}

CommandResult CommandHandlers::operator()(const Cmd::SetCueTrigger& a) {
    CueTriggerSettings trigger;
    if (!a.universe.empty()) {
        if (!ParseDmxUniverse(a.universe, &trigger.universe))
            return Refused("\"" + a.universe.substr(0, 32) + "\" is not a DMX universe (artnet:U or sacn:U)");
        if (!(a.channel >= 1 && a.channel <= 512) || a.channel != static_cast<int>(a.channel))
            return Refused("a cue trigger's channel is a whole number from 1 to 512");
        trigger.on = true;
        trigger.channel = static_cast<int>(a.channel);
        HostInputs& inputs = host_.inputs;
        if (!inputs.dmx.Running(trigger.universe) && !inputs.StartUniverse(trigger.universe, host_.instances))
            return Refused(inputs.dmx.error);
    }
    host_.cueTrigger.Set(trigger);
    return Done();
}

CommandResult CommandHandlers::operator()(const Cmd::SetAudioInput& a) {
    AudioInput& audio = host_.inputs.audio;
    AudioInputSettings settings = audio.Settings();
    settings.live = a.device;
    settings.device = a.device ? a.deviceName : std::string();
    settings.file = a.device ? std::string() : a.file;
    if (!settings.live && settings.file.empty()) {
        audio.Close();
        return Done();
    }
    return DoneIf(audio.Open(settings), audio.error);
}

CommandResult CommandHandlers::operator()(const Cmd::SetAudioListen& a) {
    AudioInput& audio = host_.inputs.audio;
    if (audio.SetListening(a.on)) return Done();
    return Refused("Tavrin cannot listen: " + audio.Problem());
}

CommandResult CommandHandlers::operator()(const Cmd::SetAudioBands& a) {
    return DoneIf(host_.inputs.audio.SetBandEdges(a.lowMid, a.midHigh), "the band edges must rise from 20 Hz to 20,000 Hz");
}

CommandResult CommandHandlers::operator()(const Cmd::SetTempo& a) {
    return DoneIf(host_.inputs.tempo.Set(a.bpm, host_.time), "a tempo is 20 to 400 beats a minute");
}

CommandResult CommandHandlers::operator()(const Cmd::FollowTempo& a) {
    host_.inputs.tempo.Follow(a.on);
    return Done();
}

CommandResult CommandHandlers::operator()(const Cmd::TapTempo& a) {
    host_.inputs.tempo.Tap(a.when, host_.time);
    return Done();
}

CommandResult CommandHandlers::operator()(const Cmd::SetOutputs& a) {
    std::vector<OutputSettings> wanted;
    std::string reason;
    if (!OutputsFromText(a.outputs, &wanted, &reason)) return Refused(reason);
    if (!host_.SetOutputs(wanted, &reason)) return Refused(reason);
    // What moved is told, though the command did what it was asked.
    CommandResult result = Done();
    result.reason = reason;
    return result;
}

CommandResult CommandHandlers::operator()(const Cmd::ListMonitors&) {
    host_.outputs.ListMonitorsAgain();
    host_.FollowOutputMonitorSize();
    return Done();
}
