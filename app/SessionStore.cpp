// Sessions through the host: what a session saved now would hold, and
// opening one into the libraries, the inputs and the transport.
#include "app/SessionStore.h"

#include <algorithm>

#include <windows.h>

#include "app/HostLibraries.h"
#include "app/Session.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "block/SavedValues.h"
#include "block/ValuePump.h"
#include "dmx/DmxReceiver.h"
#include "inputs/HostInputs.h"
#include "inputs/InstanceSerials.h"
#include "inputs/SavedInputs.h"
#include "platform/TextConversion.h"
#include "platform/Utf8Files.h"
#include "cues/CueList.h"
#include "outputs/OutputSet.h"
#include "timecode/TimecodeInput.h"
#include "transport/Transport.h"

SessionStore::SessionStore(HostLibraries& libraries, HostInputs& inputs, Transport& transport, TimecodeInput& timecode,
                           CueList& cues, OutputSet& outputs, bool& tilesInFreeArea, GeneratedArrayValues& generated)
    : libraries_(libraries), inputs_(inputs), transport_(transport), timecode_(timecode), cues_(cues), outputs_(outputs),
      tilesInFreeArea_(tilesInFreeArea), generated_(generated) {}

bool SessionStore::Save(const std::string& path, Session session, std::string* error) {
    TellPathsRelative(&session, FolderOf(path), FolderOf(path));
    if (!WriteFileWhole(path, SessionToJson(session), error)) return false;
    sessionFile_ = path;
    return true;
}

Session SessionStore::Current(int outputWidth, int outputHeight) const {
    Session session;
    session.outputWidth = outputWidth;
    session.outputHeight = outputHeight;
    if (const DmxReceiver* receiver = inputs_.dmx.Receiver()) session.dmxUniverses = receiver->Universes();
    session.hasTransport = true;
    session.transport = transport_.Settings();
    session.hasView = true;
    session.tilesInFreeArea = tilesInFreeArea_;
    session.hasAudioInput = inputs_.audio.Active();
    session.audioInput = inputs_.audio.Settings();
    session.hasTempo = true;
    session.tempoBpm = inputs_.tempo.Bpm();
    session.tempoFollow = inputs_.tempo.Following();
    session.hasTimecode = timecode_.Chasing();
    session.timecode = timecode_.Settings();
    std::vector<std::uint64_t> places;  // the instances' serials in the session's order
    for (BlockModule* module : libraries_.Modules()) {
        SessionBlock block;
        block.path = module->path;
        block.isolated = module->isolated;
        for (BlockInstance* instance : libraries_.Instances()) {
            if (instance->owner != module) continue;
            SessionInstance saved;
            saved.saved = SaveChangedValues(*instance);
            if (instance->inputs) saved.inputs = SaveInputs(*instance->inputs);
            places.push_back(SerialOf(*instance));
            block.instances.push_back(saved);
        }
        // A library that stopped while opening has nothing to bring back.
        if (!block.instances.empty()) session.blocks.push_back(block);
    }
    // An image input that follows another instance names it by its place in the session.
    for (SessionBlock& block : session.blocks)
        for (SessionInstance& instance : block.instances)
            for (SavedImageInput& image : instance.inputs.images) {
                if (image.settings.kind != ImageSourceKind::Instance) continue;
                const auto at = std::find(places.begin(), places.end(), image.settings.instanceSerial);
                image.settings.instancePlace = at == places.end() ? -1 : static_cast<int>(at - places.begin());
            }
    // A cue names its instances by their place in the session too; one that is gone is left out.
    for (const Cue& cue : cues_.Cues()) {
        Cue saved = cue;
        saved.values.clear();
        for (const CueValue& v : cue.values) {
            const auto at = std::find(places.begin(), places.end(), v.instance);
            if (at == places.end()) continue;
            CueValue value = v;
            value.instance = static_cast<std::uint64_t>(at - places.begin());
            saved.values.push_back(value);
        }
        session.cues.push_back(saved);
    }
    // An output names its instance by the place it has in the tiles, which is its place in the session
    // when instances are saved block by block in load order; otherwise by the serial's place.
    for (OutputSettings output : outputs_.Settings()) {
        if (output.show == OutputTarget::Kind::Instance) {
            const std::vector<BlockInstance*>& all = libraries_.Instances();
            const std::uint64_t serial = output.instance >= 0 && static_cast<std::size_t>(output.instance) < all.size()
                                             ? SerialOf(*all[static_cast<std::size_t>(output.instance)])
                                             : 0;
            const auto at = std::find(places.begin(), places.end(), serial);
            if (at != places.end()) output.instance = static_cast<int>(at - places.begin());
        }
        session.outputs.push_back(output);
    }
    return session;
}

namespace {
// A box of thousands of lines stands taller than any screen, and its OK button with it.
constexpr std::size_t kMostSkippedLines = 12;
}  // namespace

std::string FirstLinesAndCount(const std::string& lines, std::size_t most) {
    std::size_t at = 0, kept = 0;
    while (kept < most) {
        at = lines.find('\n', at + 1);
        if (at == std::string::npos) return lines;
        ++kept;
    }
    std::size_t rest = 0;
    for (std::size_t i = at; i < lines.size(); ++i) rest += lines[i] == '\n';
    return lines.substr(0, at) + "\n\u2026 and " + std::to_string(rest) + " more";
}

bool SessionStore::Open(const std::string& path, bool replace, int* outputWidth, int* outputHeight,
                        std::string* message) {
    message->clear();
    outputsLeftOut = 0;
    std::string text;
    if (!ReadWholeFile(path, &text, SessionStore::kMostBytes)) {
        *message = "Tavrin could not read the session " + path + ".";
        return false;
    }
    Session session;
    std::string error;
    // Read whole before anything is closed: a malformed file changes nothing.
    if (!SessionFromJson(text, FolderOf(path), &session, &error)) {
        *message = "Tavrin could not open the session " + path + ":\n\n" + error + ".";
        return false;
    }
    if (replace) {
        libraries_.DestroyInstances();
        libraries_.DestroyModules();
    }
    *outputWidth = session.outputWidth;
    *outputHeight = session.outputHeight;
    // A session without a transport opened in place of another takes the untouched one.
    if (session.hasTransport || replace) transport_.SetSettings(session.transport);
    if (session.hasView || replace) tilesInFreeArea_ = session.tilesInFreeArea;
    std::string skipped;
    // Chase as the session had it; one opened in place of another without it is off.
    if (session.hasTimecode) {
        std::string why;
        if (!timecode_.Set(session.timecode, &why)) skipped += "\ntimecode: " + why;
    } else if (replace) {
        timecode_.Off();
    }
    // The sound its mappings listen to; one opened in place of another without it has none.
    if (session.hasAudioInput) {
        if (!inputs_.audio.Open(session.audioInput)) {
            skipped += "\naudio: " + inputs_.audio.error;
            // The sound of the session it replaces is not this one's.
            if (replace) inputs_.audio.Close();
        }
    } else if (replace) {
        inputs_.audio.Close();
    }
    // A session's tempo counts beat 0 at time 0: a render of it counts the same beats every time.
    if (session.hasTempo) {
        inputs_.tempo.Reset();
        inputs_.tempo.Set(session.tempoBpm, 0.0);
        inputs_.tempo.Follow(session.tempoFollow);
    } else if (replace) {
        inputs_.tempo.Reset();
    }
    const std::size_t instancesBefore = libraries_.Instances().size();
    // Universes first: the instances the session did not say otherwise of follow them.
    for (const DmxUniverseId& id : session.dmxUniverses)
        if (!inputs_.StartUniverse(id, libraries_.Instances())) skipped += "\n" + DmxUniverseName(id) + ": " + inputs_.dmx.error;
    // The session's instances in its own order, null where one did not open,
    // for the image inputs that name another by its place.
    std::vector<BlockInstance*> made;
    for (const SessionBlock& block : session.blocks) {
        for (const SessionInstance& saved : block.instances) {
            const std::size_t before = libraries_.Instances().size();
            if (!libraries_.Load(block.path.c_str(), block.isolated) || libraries_.Instances().size() == before) {
                skipped += "\n" + block.path + ": " +
                           (libraries_.LoadFailure().empty() ? std::string("the block did not open.") : libraries_.LoadFailure());
                made.resize(made.size() + block.instances.size() - (&saved - block.instances.data()), nullptr);
                break;
            }
            made.push_back(libraries_.Instances().back());
            RestoreSavedValues(*libraries_.Instances().back(), saved.saved);
            if (libraries_.Instances().back()->inputs) RestoreInputs(saved.inputs, libraries_.Instances().back()->inputs);
            // A picture that is gone, or is no file, is said now; its input shows the test colour.
            for (const SavedImageInput& image : saved.inputs.images) {
                if (!ImageSourceKindReadsFile(image.settings.kind)) continue;
                const PathKind kind = KindOfPath(image.settings.path);
                if (kind == PathKind::Missing || kind == PathKind::NotAFile || kind == PathKind::Folder)
                    skipped += "\n" + block.path + ", image input \"" + image.propertyId + "\": " + image.settings.path +
                               (kind == PathKind::Missing  ? " is not there"
                                : kind == PathKind::Folder ? " is a folder"
                                                           : " is no regular file (a device or a pipe)") +
                               "; the input shows the test colour.";
            }
            SendRestoredValues(*libraries_.Instances().back(), generated_);
        }
    }
    for (BlockInstance* instance : made) {
        if (!instance || !instance->inputs) continue;
        for (const std::unique_ptr<ImageInput>& input : instance->inputs->images.All()) {
            ImageSourceSettings& s = input->settings;
            if (s.kind != ImageSourceKind::Instance) continue;
            const bool there = s.instancePlace >= 0 && static_cast<std::size_t>(s.instancePlace) < made.size() &&
                               made[static_cast<std::size_t>(s.instancePlace)] &&
                               made[static_cast<std::size_t>(s.instancePlace)]->inputs;
            s.instanceSerial = there ? made[static_cast<std::size_t>(s.instancePlace)]->inputs->serial : 0;
        }
    }
    // The cues, their instances by serial now; a value naming what did not open, or a property the block no longer has, is skipped.
    if (!session.cues.empty() || replace) {
        std::vector<Cue> cues;
        for (std::size_t i = 0; i < session.cues.size(); ++i) {
            Cue cue = session.cues[i];
            cue.values.clear();
            for (const CueValue& v : session.cues[i].values) {
                BlockInstance* instance = v.instance < made.size() ? made[static_cast<std::size_t>(v.instance)] : nullptr;
                const bool there = instance && instance->inputs &&
                                   (v.layer ? instance->layerProperty != nullptr
                                            : std::any_of(instance->properties.begin(), instance->properties.end(),
                                                          [&](const VornalExposedProperty* p) { return p->id == v.property; }));
                if (!there) {
                    skipped += "\ncue " + std::to_string(i + 1) + " \"" + cue.name + "\": instance " + std::to_string(v.instance) +
                               (v.layer ? std::string(" has no layers") : " has no property \"" + v.property + "\"") + ".";
                    continue;
                }
                CueValue value = v;
                value.instance = instance->inputs->serial;
                cue.values.push_back(value);
            }
            cues.push_back(cue);
        }
        cues_.Reset(cues);
    }
    // The output windows, their instances by tile number now; a monitor that is missing is said.
    if (leaveOutOutputs) {
        outputsLeftOut = session.outputs.size();
    } else if (session.hasOutputs || replace) {
        std::vector<OutputSettings> wanted = replace ? std::vector<OutputSettings>() : outputs_.Settings();
        for (OutputSettings output : session.outputs) {
            if (output.show == OutputTarget::Kind::Instance) {
                BlockInstance* instance = static_cast<std::size_t>(output.instance) < made.size()
                                              ? made[static_cast<std::size_t>(output.instance)]
                                              : nullptr;
                const auto at = std::find(libraries_.Instances().begin(), libraries_.Instances().end(), instance);
                if (!instance || at == libraries_.Instances().end()) {
                    skipped += "\noutput " + std::to_string(wanted.size() + 1) + ": instance " +
                               std::to_string(output.instance) + " did not open; the output shows black.";
                    output.instance = static_cast<int>(instancesBefore + static_cast<std::size_t>(output.instance));
                } else {
                    output.instance = static_cast<int>(at - libraries_.Instances().begin());
                }
            }
            if (wanted.size() < kMostOutputs) wanted.push_back(output);
        }
        std::string said;
        if (!outputs_.Set(wanted, &said)) skipped += "\noutputs: " + said;
        else if (!said.empty()) skipped += "\n" + said;
    }
    sessionFile_ = path;
    openedConnections = session.connections;
    if (!skipped.empty())
        *message = "Tavrin skipped what it could not open in the session " + path + ":\n" + FirstLinesAndCount(skipped, kMostSkippedLines);
    return true;
}

