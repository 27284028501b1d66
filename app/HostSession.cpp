// Saving and opening sessions through the host.
#include <algorithm>

#include <windows.h>

#include "platform/FileDialog.h"
#include "app/HostApp.h"
#include "platform/MessageBox.h"
#include "app/Session.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "block/ValuePump.h"
#include "dmx/DmxReceiver.h"
#include "platform/TextConversion.h"
#include "platform/Utf8Files.h"

namespace {
// A session names blocks and values; anything this large is not one.
constexpr std::uint64_t kMaxSessionBytes = 64ull * 1024 * 1024;

const char* const kSessionFilter = "Tavrin Sessions (*.tavrin)\0*.tavrin\0All Files (*.*)\0*.*\0";
}  // namespace

bool HostApp::SaveSession(const std::string& path, std::string* error) {
    return WriteFileWhole(path, SessionToJson(CurrentSession()), error);
}

Session HostApp::CurrentSession() const {
    Session session;
    session.outputWidth = outputWidth;
    session.outputHeight = outputHeight;
    if (const DmxReceiver* receiver = inputs.dmx.Receiver()) session.dmxUniverses = receiver->Universes();
    session.hasTransport = true;
    session.transport = transport.Settings();
    std::vector<std::uint64_t> places;  // the instances' serials in the session's order
    for (BlockModule* module : modules) {
        SessionBlock block;
        block.path = module->path;
        block.isolated = module->isolated;
        for (BlockInstance* instance : instances) {
            if (instance->owner != module) continue;
            SessionInstance saved;
            saved.saved = SaveChangedValues(*instance);
            if (instance->inputs) saved.inputs = SaveInputs(*instance->inputs);
            places.push_back(instance->inputs ? instance->inputs->serial : 0);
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
    return session;
}

bool HostApp::OpenSession(const std::string& path, bool replace, std::string* message) {
    message->clear();
    std::string text;
    if (!ReadWholeFile(path, &text, kMaxSessionBytes)) {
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
        DestroyInstances();
        DestroyModules();
    }
    outputWidth = session.outputWidth;
    outputHeight = session.outputHeight;
    // A session without a transport opened in place of another takes the untouched one.
    if (session.hasTransport || replace) transport.SetSettings(session.transport);
    std::string skipped;
    // Universes first: the instances the session did not say otherwise of follow them.
    for (const DmxUniverseId& id : session.dmxUniverses)
        if (!inputs.StartUniverse(id, instances)) skipped += "\n" + DmxUniverseName(id) + ": " + inputs.dmx.error;
    // The session's instances in its own order, null where one did not open,
    // for the image inputs that name another by its place.
    std::vector<BlockInstance*> made;
    for (const SessionBlock& block : session.blocks) {
        for (const SessionInstance& saved : block.instances) {
            const std::size_t before = instances.size();
            if (!LoadBlock(block.path.c_str(), block.isolated) || instances.size() == before) {
                skipped += "\n" + block.path + ": " +
                           (loadFailure.empty() ? std::string("the block did not open.") : loadFailure);
                made.resize(made.size() + block.instances.size() - (&saved - block.instances.data()), nullptr);
                break;
            }
            made.push_back(instances.back());
            RestoreSavedValues(*instances.back(), saved.saved);
            if (instances.back()->inputs) RestoreInputs(saved.inputs, instances.back()->inputs);
            // A picture that is gone is said now; its input shows the test colour.
            for (const SavedImageInput& image : saved.inputs.images)
                if (ImageSourceKindReadsFile(image.settings.kind) &&
                    GetFileAttributesW(Utf8ToWide(image.settings.path).c_str()) == INVALID_FILE_ATTRIBUTES)
                    skipped += "\n" + block.path + ", image input \"" + image.propertyId + "\": the picture " +
                               image.settings.path + " is not there; the input shows the test colour.";
            SendRestoredValues(*instances.back(), generatedValues);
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
    if (!skipped.empty()) *message = "Tavrin skipped what it could not open in the session " + path + ":\n" + skipped;
    return true;
}

void HostApp::ChooseSessionToSave(HWND owner) {
    const std::string file = AskForFile(owner, true, kSessionFilter, "Save Tavrin Session",
                                        OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR, "tavrin");
    if (file.empty()) return;
    HostCommand save = Commands::Path(CommandKind::SaveSession, file);
    save.tell = true;
    Post(save, CommandSender::Window);
}

void HostApp::ChooseSessionToOpen(HWND owner) {
    const std::string file = AskForFile(owner, false, kSessionFilter, "Open Tavrin Session",
                                        OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR);
    if (file.empty()) return;
    HostCommand open = Commands::Path(CommandKind::OpenSession, file, true);
    open.tell = true;
    Post(open, CommandSender::Window);
}
