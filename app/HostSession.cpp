// The host's doors to sessions: saving and opening through SessionStore, and
// the menu's dialogs, which post what was chosen.
#include "app/HostApp.h"
#include "app/Session.h"
#include "remote/RemoteControl.h"
#include "ui/HostUi.h"
#include "ui/ViewWindows.h"
#include "platform/Console.h"
#include "platform/FileDialog.h"

namespace {
const char* const kSessionFilter = "Tavrin Sessions (*.tavrin)\0*.tavrin\0All Files (*.*)\0*.*\0";
}  // namespace

bool HostApp::SaveSession(const std::string& path, std::string* error) { return sessions_.Save(path, CurrentSession(), error); }

Session HostApp::CurrentSession() const {
    Session session = sessions_.Current(outputWidth, outputHeight);
    SessionConnections& c = session.connections;
    c.hasOsc = inputs.osc.Listening();
    c.oscPort = inputs.osc.Port();
    c.hasRemote = remote.Running();
    if (c.hasRemote) {
        c.remoteAddress = remote.Address();
        c.remotePort = remote.Port();
        c.remoteToken = !remote.Token().empty();
    }
    if (ui) {
        c.hasWindows = true;
        for (std::size_t k = 0; k < kViewWindowRowCount; ++k) {
            const ViewWindowRow& row = kViewWindowRows[k];
            if (row.inViewMenu && ui->*row.shown) c.windows.push_back(row.title);
        }
    }
    return session;
}

// The show's connections as the session kept them: its OSC port, its remote
// control (with a new token when it asked for one) and its windows. A render
// starts none: its chunks side by side on one node would meet on one port.
std::string HostApp::OpenConnections(const SessionConnections& c) {
    if (renderOnly) return std::string();
    std::string skipped;
    if (c.hasWindows && ui)
        for (std::size_t k = 0; k < kViewWindowRowCount; ++k) {
            const ViewWindowRow& row = kViewWindowRows[k];
            if (!row.inViewMenu) continue;
            bool open = false;
            for (const std::string& name : c.windows) open = open || name == row.title;
            ui->*row.shown = open;
        }
    if (c.hasOsc && !(inputs.osc.Listening() && inputs.osc.Port() == c.oscPort) && !inputs.osc.Start(c.oscPort))
        skipped += "\nOSC: " + inputs.osc.error;
    if (c.hasRemote && !(remote.Running() && remote.Address() == c.remoteAddress && remote.Port() == c.remotePort &&
                         remote.Token().empty() != c.remoteToken)) {
        // Never kept in the file: a token asked for is made anew, and shown in the Remote window.
        const std::string token = c.remoteToken || !IsLoopbackAddress(c.remoteAddress) ? MakeRemoteToken() : std::string();
        if (!remote.Start(c.remoteAddress, c.remotePort, token)) skipped += "\nremote control: " + remote.error;
        else if (!remote.Token().empty() && ui) ui->showRemote = true;
    }
    return skipped;
}

bool HostApp::OpenSession(const std::string& path, bool replace, std::string* message) {
    sessions_.leaveOutOutputs = renderOnly;
    const bool opened = sessions_.Open(path, replace, &outputWidth, &outputHeight, message);
    if (opened) {
        const std::string skipped = OpenConnections(sessions_.openedConnections);
        if (!skipped.empty())
            *message = (message->empty() ? "Tavrin skipped what it could not open in the session " + path + ":\n" : *message) +
                       skipped;
    }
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
    HostCommand save = Cmd::SaveSession{file};
    save.tell = true;
    Post(save, CommandSender::Window);
}

void HostApp::ChooseSessionToOpen(HWND owner) {
    const std::string file = AskForFile(owner, false, kSessionFilter, "Open Tavrin Session",
                                        OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR);
    if (file.empty()) return;
    HostCommand open = Cmd::OpenSession{file, true};
    open.tell = true;
    Post(open, CommandSender::Window);
}
