// The one point where posted commands change the host: each is applied in
// the order posted, and whatever an earlier one took away (an instance, a
// library) makes a later one that names it refused, not a fault.
#include <algorithm>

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

bool IsTransportCommand(CommandKind kind) {
    switch (kind) {
        case CommandKind::Play:
        case CommandKind::Pause:
        case CommandKind::Seek:
        case CommandKind::Step:
        case CommandKind::SetTransport:
        case CommandKind::SetFixedRate: return true;
        default: return false;
    }
}
}  // namespace

CommandResult HostApp::Apply(const HostCommand& c) {
    if (IsTransportCommand(c.kind)) {
        // An offline render keeps its own clock.
        if (render) return Refused("an offline render is running: the transport waits until it ends");
        if (timecode.Chasing() && c.kind != CommandKind::SetTransport && c.kind != CommandKind::SetFixedRate)
            return Refused("the clock follows timecode: play, pause, steps and jumps wait until chase is off");
        std::string reason;
        return DoneIf(ApplyTransportCommand(c, transport, &reason), reason);
    }
    BlockModule* module = nullptr;
    BlockInstance* instance = nullptr;
    switch (c.kind) {
        case CommandKind::UnloadLibrary:
        case CommandKind::ReloadLibrary:
        case CommandKind::AddInstance:
            module = libraries_.ModuleWithPath(c.path);
            if (!module) return Refused("no library is loaded from " + c.path);
            break;
        case CommandKind::RemoveInstance:
        case CommandKind::ResetValues:
        case CommandKind::SetValue:
        case CommandKind::SetLayer:
        case CommandKind::SetImageInput:
        case CommandKind::SetAutomation:
        case CommandKind::RemoveAutomation:
        case CommandKind::SetAudioMapping:
        case CommandKind::RemoveAudioMapping:
        case CommandKind::SetDmx:
        case CommandKind::SaveFrame:
            if (c.place >= 0) {
                instance = InstanceAtPlace(instances, c.place);
                if (!instance) return Invalid("no instance is numbered " + std::to_string(c.place));
            } else {
                instance = InstanceWithSerial(instances, c.instance);
                if (!instance) return Refused("no instance has the serial " + std::to_string(c.instance));
            }
            break;
        default: break;
    }
    switch (c.kind) {
        case CommandKind::LoadLibrary: {
            const bool loaded = LoadBlock(c.path.c_str(), c.flag);
            return DoneIf(loaded, BlockLoadFailureText(c.path, loadFailure));
        }
        case CommandKind::UnloadLibrary: UnloadLibrary(module); return Done();
        case CommandKind::ReloadLibrary: {
            const auto index = static_cast<std::size_t>(std::find(modules.begin(), modules.end(), module) - modules.begin());
            const bool reloaded = ReloadLibrary(index, c.flag);
            return DoneIf(reloaded, BlockLoadFailureText(c.path, loadFailure));
        }
        case CommandKind::ReloadAll: {
            const std::string failures = libraries_.ReloadAll();
            return DoneIf(failures.empty(), failures);
        }
        case CommandKind::ReloadFaultedWithoutValues: libraries_.ReloadFaultedWithoutValues(); return Done();
        case CommandKind::SetWatch: libraries_.SetWatch(c.flag); return Done();
        case CommandKind::AddInstance:
            if (module->faulted) return Refused("the library " + c.path + " has stopped: reload it first");
            return DoneIf(libraries_.Add(module), "the library " + c.path + " made no new instance");
        case CommandKind::RemoveInstance: RemoveInstance(instance); return Done();
        case CommandKind::ResetValues: libraries_.ResetValues(instance); return Done();
        case CommandKind::SetValue: {
            VornalExposedProperty* property = PropertyWithId(*instance, c.id);
            if (!property) return Invalid("the instance has no property with the id \"" + c.id + "\"");
            const char* why = c.flag ? WriteValueInRange(*property, c.text) : WriteValueOrEntryName(*property, c.text);
            if (why) return Invalid("\"" + c.text + "\" is not a value the property \"" + c.id + "\" takes: " + why);
            return Done();
        }
        case CommandKind::SetLayer:
            if (!instance->layerProperty) return Refused("the instance has no layers");
            return DoneIf(WriteLayerNameOrIndex(*instance->layerProperty, c.text),
                          "the instance has no layer \"" + c.text.substr(0, 64) + "\": its " +
                              std::to_string(instance->layerProperty->enums.size()) +
                              " layers are named, or numbered from 0");
        case CommandKind::SetOutputSize: {
            const double w = c.numbers[0], h = c.numbers[1];
            if (!(w >= 4 && w <= 16384 && h >= 4 && h <= 16384) || w != static_cast<int>(w) || h != static_cast<int>(h))
                return Invalid("an output size is two whole numbers from 4 to 16384");
            const int width = static_cast<int>(w), height = static_cast<int>(h);
            outputWidth = width;
            outputHeight = height;
            ApplyOutputSize();
            return Done();
        }
        case CommandKind::OpenSession: {
            std::string message;
            const bool opened = OpenSession(c.path, c.flag, &message);
            // Opened with something skipped: done, and the result says what.
            CommandResult r = DoneIf(opened, message);
            r.reason = message;
            return r;
        }
        case CommandKind::SaveSession: {
            std::string error;
            const bool saved = SaveSession(c.path, &error);
            return DoneIf(saved, "Tavrin could not save the session:\n\n" + error + ".");
        }
        case CommandKind::Undo: return DoneIf(history.Undo(), "there is nothing to undo");
        case CommandKind::Redo: return DoneIf(history.Redo(), "there is nothing to redo");
        case CommandKind::ShowWindow: {
            bool* shown = ui ? ui->WindowShown(c.id) : nullptr;
            if (!shown) return Refused("Tavrin has no window \"" + c.id + "\"");
            *shown = c.flag;
            return Done();
        }
        case CommandKind::SetTileLayout:
            tilesInFreeArea = c.flag;
            return Done();
        case CommandKind::CancelRender:
            if (!render) return Refused("no offline render is running");
            CancelRender();
            return Done();
        case CommandKind::CueGo:
        case CommandKind::CueBack:
        case CommandKind::FireCue: {
            const int index = c.kind == CommandKind::CueGo ? cues.NextCue()
                              : c.kind == CommandKind::CueBack ? cues.PreviousCue() : cues.Find(c.text);
            if (index < 0) {
                if (cues.Cues().empty()) return Refused("there are no cues");
                if (c.kind == CommandKind::CueGo) return Refused("the last cue has fired: no cue comes after it");
                if (c.kind == CommandKind::CueBack) return Refused("no cue comes before the one that fired last");
                return Refused("no cue is numbered or named \"" + c.text.substr(0, 64) + "\"");
            }
            std::string reason;
            return DoneIf(cues.Fire(index, time, instances, &reason), reason);
        }
        case CommandKind::SetImageInput:
        case CommandKind::SetAutomation:
        case CommandKind::RemoveAutomation:
        case CommandKind::SetAudioMapping:
        case CommandKind::RemoveAudioMapping:
        case CommandKind::SetDmx:
        case CommandKind::SaveFrame: return ApplyInputCommand(c, *instance);
        case CommandKind::StartRender:
        case CommandKind::StartOsc:
        case CommandKind::StopOsc:
        case CommandKind::StartDmx:
        case CommandKind::StopDmx:
        case CommandKind::StartRemote:
        case CommandKind::StopRemote: return ApplyConnectionCommand(c);
        case CommandKind::RecordCue: {
            CueRecordScope scope;
            if (c.id == "all") scope = CueRecordScope::All;
            else if (c.id == "instance") scope = CueRecordScope::Instance;
            else if (c.id == "changed") scope = CueRecordScope::Changed;
            else return Refused("a cue records \"all\" values, one \"instance\"'s or those \"changed\"");
            std::uint64_t serial = c.instance;
            if (scope == CueRecordScope::Instance && c.place >= 0) {
                const BlockInstance* at = InstanceAtPlace(instances, c.place);
                if (!at) return Invalid("no instance is numbered " + std::to_string(c.place));
                serial = SerialOf(*at);
            }
            if (scope == CueRecordScope::Instance && !InstanceWithSerial(instances, serial))
                return Refused("no instance has the serial " + std::to_string(serial));
            Cue cue = cues.Record(instances, scope, serial);
            if (cue.values.empty())
                return Refused(scope == CueRecordScope::Changed ? "nothing changed since the last cue" : "there are no values to record");
            if (!c.text.empty()) cue.name = c.text;
            std::vector<Cue> after = cues.Cues();
            after.push_back(cue);
            SetCues(after, "Record Cue");
            cues.NoteLook(instances);
            return Done();
        }
        case CommandKind::SetCueList: {
            std::vector<Cue> after;
            std::string reason;
            if (!CuesFromText(c.text, &after, &reason)) return Refused(reason);
            SetCues(after, "Cue Edit");
            return Done();
        }
        case CommandKind::SetCueTrigger: {
            CueTriggerSettings trigger;
            if (!c.id.empty()) {
                const double channel = c.numbers[0];
                if (!ParseDmxUniverse(c.id, &trigger.universe))
                    return Refused("\"" + c.id.substr(0, 32) + "\" is not a DMX universe (artnet:U or sacn:U)");
                if (!(channel >= 1 && channel <= 512) || channel != static_cast<int>(channel))
                    return Refused("a cue trigger's channel is a whole number from 1 to 512");
                trigger.on = true;
                trigger.channel = static_cast<int>(channel);
                if (!inputs.dmx.Running(trigger.universe) && !inputs.StartUniverse(trigger.universe, instances))
                    return Refused(inputs.dmx.error);
            }
            cueTrigger.Set(trigger);
            return Done();
        }
        case CommandKind::SetAudioInput: {
            AudioInputSettings settings = inputs.audio.Settings();
            settings.live = c.flag;
            settings.device = c.flag ? c.text : std::string();
            settings.file = c.flag ? std::string() : c.path;
            if (!settings.live && settings.file.empty()) {
                inputs.audio.Close();
                return Done();
            }
            return DoneIf(inputs.audio.Open(settings), inputs.audio.error);
        }
        case CommandKind::SetAudioListen:
            if (inputs.audio.SetListening(c.flag)) return Done();
            return Refused("Tavrin cannot listen: " + inputs.audio.Problem());
        case CommandKind::SetAudioBands:
            return DoneIf(inputs.audio.SetBandEdges(c.numbers[0], c.numbers[1]),
                          "the band edges must rise from 20 Hz to 20,000 Hz");
        case CommandKind::SetTempo:
            return DoneIf(inputs.tempo.Set(c.numbers[0], time), "a tempo is 20 to 400 beats a minute");
        case CommandKind::FollowTempo: inputs.tempo.Follow(c.flag); return Done();
        case CommandKind::TapTempo: inputs.tempo.Tap(c.numbers[0], time); return Done();
        case CommandKind::SetOutputs: {
            std::vector<OutputSettings> wanted;
            std::string reason;
            if (!OutputsFromText(c.text, &wanted, &reason)) return Refused(reason);
            if (!SetOutputs(wanted, &reason)) return Refused(reason);
            // What moved is told, though the command did what it was asked.
            CommandResult result = Done();
            result.reason = reason;
            return result;
        }
        case CommandKind::ListMonitors:
            outputs.ListMonitorsAgain();
            FollowOutputMonitorSize();
            return Done();
        case CommandKind::SetTimecode: {
            TimecodeSettings settings;
            std::string reason;
            if (!SettingsOfTimecodeCommand(c, &settings, &reason)) return Refused(reason);
            return DoneIf(timecode.Set(settings, &reason), reason);
        }
        default: return Refused(std::string("\"") + CommandName(c.kind) + "\" cannot be applied here");
    }
}
