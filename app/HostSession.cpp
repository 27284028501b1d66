// The host's doors to sessions: saving and opening through SessionStore, and
// the menu's dialogs, which post what was chosen.
#include "app/HostApp.h"
#include "app/Session.h"
#include "platform/Console.h"
#include "platform/FileDialog.h"

namespace {
const char* const kSessionFilter = "Tavrin Sessions (*.tavrin)\0*.tavrin\0All Files (*.*)\0*.*\0";
}  // namespace

bool HostApp::SaveSession(const std::string& path, std::string* error) {
    return sessions_.Save(path, outputWidth, outputHeight, error);
}

Session HostApp::CurrentSession() const { return sessions_.Current(outputWidth, outputHeight); }

bool HostApp::OpenSession(const std::string& path, bool replace, std::string* message) {
    sessions_.leaveOutOutputs = renderOnly;
    const bool opened = sessions_.Open(path, replace, &outputWidth, &outputHeight, message);
    // Said, not a problem: a render that stopped for it would fail on every farm node.
    if (opened && sessions_.outputsLeftOut > 0) {
        const std::size_t n = sessions_.outputsLeftOut;
        WriteConsoleLine("Tavrin: the session's " + std::to_string(n) + " output window" + (n == 1 ? " is" : "s are") +
                         " left out: a render opens none.");
    }
    // An output that asks for its monitor's size has it over the size the session kept.
    if (opened) FollowOutputMonitorSize();
    return opened;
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
