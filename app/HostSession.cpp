// Saving and opening sessions through the host.
#include <windows.h>

#include "app/FileDialog.h"
#include "app/HostApp.h"
#include "app/Session.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"

namespace {
// Block paths are held in the ANSI code page the loader takes; a session
// keeps them as UTF-8.
std::string Convert(const std::string& text, UINT from, UINT to) {
    if (text.empty()) return text;
    const int units = MultiByteToWideChar(from, 0, text.c_str(), -1, nullptr, 0);
    if (units <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(from, 0, text.c_str(), -1, &wide[0], units);
    const int bytes = WideCharToMultiByte(to, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(to, 0, wide.c_str(), -1, &out[0], bytes, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(bytes - 1));
    return out;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

const char* const kSessionFilter = "Tavrin Sessions (*.tavrin)\0*.tavrin\0All Files (*.*)\0*.*\0";
}  // namespace

bool HostApp::SaveSession(const std::string& path, std::string* error) {
    Session session;
    session.outputWidth = outputWidth;
    session.outputHeight = outputHeight;
    for (BlockModule* module : modules) {
        SessionBlock block;
        block.path = Convert(module->path, CP_ACP, CP_UTF8);
        for (BlockInstance* instance : instances)
            if (instance->owner == module) block.instances.push_back(SaveChangedValues(*instance));
        // A library that stopped while opening has nothing to bring back.
        if (!block.instances.empty()) session.blocks.push_back(block);
    }
    return WriteFileWhole(path, SessionToJson(session), error);
}

bool HostApp::OpenSession(const std::string& path, bool replace, std::string* message) {
    message->clear();
    std::string text;
    if (!ReadFileWhole(path, &text)) {
        *message = "Tavrin could not read the session " + path + ".";
        return false;
    }
    Session session;
    std::string error;
    // Read whole before anything is closed: a malformed file changes nothing.
    if (!SessionFromJson(text, Convert(FolderOf(path), CP_ACP, CP_UTF8), &session, &error)) {
        *message = "Tavrin could not open the session " + path + ":\n\n" + error + ".";
        return false;
    }
    if (replace) {
        DestroyInstances();
        DestroyModules();
    }
    outputWidth = session.outputWidth;
    outputHeight = session.outputHeight;
    std::string skipped;
    for (const SessionBlock& block : session.blocks) {
        const std::string blockPath = Convert(block.path, CP_UTF8, CP_ACP);
        for (const SavedInstance& saved : block.instances) {
            const std::size_t before = instances.size();
            if (!LoadBlock(blockPath.c_str()) || instances.size() == before) {
                skipped += "\n" + block.path + ": " +
                           (loadFailure.empty() ? std::string("the block did not open.") : loadFailure);
                break;
            }
            RestoreSavedValues(*instances.back(), saved);
        }
    }
    if (!skipped.empty()) *message = "Tavrin skipped what it could not open in the session " + path + ":\n" + skipped;
    return true;
}

void HostApp::ChooseSessionToSave(HWND owner) {
    const std::string file = AskForFile(owner, true, kSessionFilter, "Save Tavrin Session",
                                        OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR, "tavrin");
    std::string error;
    if (!file.empty() && !SaveSession(file, &error))
        MessageBoxA(owner, ("Tavrin could not save the session:\n\n" + error + ".").c_str(), "Tavrin",
                    MB_OK | MB_ICONWARNING);
}

void HostApp::ChooseSessionToOpen(HWND owner) {
    const std::string file = AskForFile(owner, false, kSessionFilter, "Open Tavrin Session",
                                        OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR);
    if (file.empty()) return;
    std::string message;
    OpenSession(file, true, &message);
    if (!message.empty()) MessageBoxA(owner, message.c_str(), "Tavrin", MB_OK | MB_ICONWARNING);
}
